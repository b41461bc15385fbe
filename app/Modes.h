#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/glm.hpp>

#include "world/Frustum.h"
#include "world/World.h"

class Camera2D;
class ImageModel;

// The mode value: the editor starts in the map mode.
int const editMode = 0;
int const mapMode = 1;

// What the editor creates at start-up and keeps for the whole run, shared by the
// frame loop and the work of the two modes. The 3D camera is the global _cam.
struct EditorState {
    GLFWwindow* window = nullptr;
    unsigned int terrainProgram = 0;
    World* world = nullptr;
    glm::mat4 projection = glm::mat4(1.0f);
    Frustum frustum;
    // Picking and the brush: hitPoint holds the latest hit; it is shown and used
    // only while `hit` is set.
    bool hit = false;
    glm::vec3 hitPoint = glm::vec3(0.0f);
    float brushRadius = World::smallestBrushRadius;
    unsigned int circleProgram = 0;
    unsigned int ringVao = 0;
    unsigned int ringVbo = 0;
    Camera2D* mapCamera = nullptr;
    unsigned int textureProgram = 0;
    ImageModel* tileQuad = nullptr;
    int mode = mapMode;
    // The view of the latest camera update.
    glm::mat4 view = glm::mat4(1.0f);

    // Keys, buttons and the cursor are polled through these, so that tests can
    // drive the modes without window-system events.
    int (*getKey)(GLFWwindow*, int) = glfwGetKey;
    int (*getMouseButton)(GLFWwindow*, int) = glfwGetMouseButton;
    void (*getCursorPos)(GLFWwindow*, double*, double*) = glfwGetCursorPos;
};

// The keys and buttons of the current mode, with the frame's time step in seconds.
void ProcessModeInput(EditorState& editor, float dt);
void ProcessEditModeInput(EditorState& editor, float dt);
void ProcessMapModeInput(EditorState& editor, float dt);

// Places _cam 100 above the terrain at the map point under the cursor and enters
// the edit mode; nothing when no map tile lies under the cursor.
void EnterEditModeAtCursor(EditorState& editor);
// After _cam has changed: view, frustum, the world's zones and near sectors, the
// pick and the brush ring; then lowers _cam's moved flag.
void UpdateCamera(EditorState& editor);

// The world in the current mode, then the overlay lines (and, in the edit mode,
// the brush under a held mouse button).
void DrawMode(EditorState& editor);
void DrawEditMode(EditorState& editor);
void DrawMapMode(EditorState& editor);
