/*
 * Holds the editor's camera settings and the shared 3D camera. The global _cam is built during
 * static initialisation from the start constants, mouse_callback turns it by cursor deltas,
 * PerspectiveProjection builds the edit projection from fixed constants, and CreateMapCamera
 * returns a new 2D camera that the caller must delete.
 */
#include "app/Cameras.h"

#include <glm/gtc/matrix_transform.hpp>

#include "render/Camera2d.h"
#include "render/Camera3d2.h"

namespace {

glm::vec3 const startPosition(9844.0f, 128.0f, 20452.0f);
glm::vec3 const worldUp(0.0f, 1.0f, 0.0f);
float const startYaw = -90.0f;
float const startPitch = 0.0f;

// glm::perspective takes radians: 45 here is 45 radians, not degrees. The views
// everyone knows were made with it, so it stays.
float const fieldOfView = 45.0f;
float const aspect = 2.0f;
float const nearPlane = 0.1f;
float const farPlane = 4096.0f;

float const mapScreenWidth = 1600.0f;
float const mapScreenHeight = 800.0f;
glm::vec2 const mapStartPosition(0.0f, 5888.0f);

} // namespace

Camera3D* _cam = new Camera3D(startPosition, worldUp, startYaw, startPitch);

void mouse_callback(GLFWwindow*, double xpos, double ypos)
{
    // These statics last across calls, and the first event only records its position: a first
    // event at (800, 450) gives offsets 0 and 0, not 400 and -150 from (400, 300).
    static bool firstMouse = true;
    static float lastX = 400.0f;
    static float lastY = 300.0f;
    if (firstMouse) {
        lastX = static_cast<float>(xpos);
        lastY = static_cast<float>(ypos);
        firstMouse = false;
    }
    // Window y grows downwards, the pitch upwards.
    float const xoffset = static_cast<float>(xpos - lastX);
    float const yoffset = static_cast<float>(lastY - ypos);
    lastX = static_cast<float>(xpos);
    lastY = static_cast<float>(ypos);
    _cam->ProcessMouseMovement(xoffset, yoffset, true);
}

glm::mat4 PerspectiveProjection()
{
    return glm::perspective(fieldOfView, aspect, nearPlane, farPlane);
}

Camera2D* CreateMapCamera()
{
    Camera2D* camera = new Camera2D(mapScreenWidth, mapScreenHeight);
    camera->setPosition(mapStartPosition);
    return camera;
}
