/*
 * Turns the frame's polled input into editor actions and draws the current mode. ProcessModeInput
 * and DrawMode dispatch on editor.mode, to flying the global _cam, the brush and saving in the
 * edit mode, or to panning and zooming the 2D camera in the map mode. Switching goes through
 * returnToMap and EnterEditModeAtCursor, which carry the position across at 3 world units per map
 * unit and change the cursor mode. UpdateCamera must follow any change to _cam so that view,
 * frustum, pick and ring agree.
 */
#include "app/Modes.h"

#include <GL/glew.h>

#include <string>

#include "app/Cameras.h"
#include "app/OverlayLines.h"
#include "app/Picking.h"
#include "math/Vector3.h"
#include "render/Camera2d.h"
#include "render/Camera3d2.h"
#include "render/OverlayText.h"
#include "world/World.h"

namespace {

// The edit mode flies at 32 x 5 = 160 world units a second.
float const flySpeed = 32.0f;
// Applied once per frame while an arrow key is held, not scaled by dt, so the radius changes
// faster at higher frame rates.
float const brushRadiusStep = 0.5f;
// Height added or removed per frame under a held button, likewise not scaled by dt.
float const brushAmount = 0.5f;
// Map units a second, whatever the zoom.
float const panSpeed = 256.0f;
// A click places the 3D camera this high above the terrain.
float const clickHeight = 100.0f;
// World units per map unit.
float const worldPerMapUnit = 3.0f;

// True on every frame the key is down, so an action under it repeats each frame rather than once
// per press.
bool held(EditorState const& editor, int key)
{
    return editor.getKey(editor.window, key) == GLFW_PRESS;
}

bool buttonHeld(EditorState const& editor, int button)
{
    return editor.getMouseButton(editor.window, button) == GLFW_PRESS;
}

glm::vec2 cursorMapPoint(EditorState const& editor)
{
    double x = 0.0;
    double y = 0.0;
    editor.getCursorPos(editor.window, &x, &y);
    // Window pixels become map units through the map camera, so the point follows pan and zoom.
    return editor.mapCamera->screenToWorld(glm::vec2(static_cast<float>(x), static_cast<float>(y)));
}

void changeBrushRadius(EditorState& editor, float delta)
{
    // The ring is rebuilt even when the clamp leaves the radius unchanged, around the last
    // hitPoint whether or not hit is set.
    editor.brushRadius = glm::clamp(editor.brushRadius + delta, World::smallestBrushRadius, World::largestBrushRadius);
    UpdateCircleMeshes(editor.ringVao, editor.ringVbo, editor.brushRadius, editor.hitPoint, editor.world);
}

void flyKey(EditorState const& editor, int key, CameraMovement direction, float dt)
{
    if (held(editor, key))
        _cam->ProcessKeyboard(direction, flySpeed * dt);
}

void returnToMap(EditorState& editor)
{
    // World x and z divided by 3 become map x and y, and the height is dropped: world (9844, 128,
    // 20452) becomes map (3281.3, 6817.3).
    editor.mapCamera->setPosition(
        glm::vec2(_cam->position.x / worldPerMapUnit, _cam->position.z / worldPerMapUnit));
    glfwSetInputMode(editor.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    editor.mode = mapMode;
}

// Raises under the left button, lowers under the right; once a frame.
void applyBrush(EditorState& editor)
{
    // The left button wins when both are held; with neither held, IncreaseHeight is not called.
    float amount = 0.0f;
    if (buttonHeld(editor, GLFW_MOUSE_BUTTON_LEFT))
        amount = brushAmount;
    else if (buttonHeld(editor, GLFW_MOUSE_BUTTON_RIGHT))
        amount = -brushAmount;
    if (amount != 0.0f)
        editor.world->IncreaseHeight(editor.hitPoint.x, editor.hitPoint.z, editor.brushRadius, amount);
}

} // namespace

void ProcessModeInput(EditorState& editor, float dt)
{
    // Any mode value other than editMode is handled as the map mode.
    if (editor.mode == editMode)
        ProcessEditModeInput(editor, dt);
    else
        ProcessMapModeInput(editor, dt);
}

void ProcessEditModeInput(EditorState& editor, float dt)
{
    flyKey(editor, GLFW_KEY_W, CameraMovement::Forward, dt);
    flyKey(editor, GLFW_KEY_S, CameraMovement::Backward, dt);
    flyKey(editor, GLFW_KEY_A, CameraMovement::Left, dt);
    flyKey(editor, GLFW_KEY_D, CameraMovement::Right, dt);
    flyKey(editor, GLFW_KEY_SPACE, CameraMovement::Up, dt);
    flyKey(editor, GLFW_KEY_LEFT_SHIFT, CameraMovement::Down, dt);
    // Saves on every frame for as long as Enter is held.
    if (held(editor, GLFW_KEY_ENTER))
        editor.world->Save();
    if (held(editor, GLFW_KEY_LEFT))
        changeBrushRadius(editor, -brushRadiusStep);
    else if (held(editor, GLFW_KEY_RIGHT))
        changeBrushRadius(editor, brushRadiusStep);
    // This runs before the moved check, so a camera that moved this frame still gets its
    // UpdateCamera even though the mode is now map.
    if (held(editor, GLFW_KEY_RIGHT_SHIFT))
        returnToMap(editor);
    if (_cam->moved)
        UpdateCamera(editor);
}

void ProcessMapModeInput(EditorState& editor, float dt)
{
    // The pan is panSpeed times dt whatever the zoom: at 60 frames a second, each frame moves
    // about 4.27 map units.
    if (held(editor, GLFW_KEY_LEFT))
        editor.mapCamera->move(glm::vec2(-panSpeed * dt, 0.0f));
    else if (held(editor, GLFW_KEY_RIGHT))
        editor.mapCamera->move(glm::vec2(panSpeed * dt, 0.0f));
    if (held(editor, GLFW_KEY_UP))
        editor.mapCamera->move(glm::vec2(0.0f, panSpeed * dt));
    else if (held(editor, GLFW_KEY_DOWN))
        editor.mapCamera->move(glm::vec2(0.0f, -panSpeed * dt));
    if (held(editor, GLFW_KEY_W))
        editor.mapCamera->Zoom(-dt);
    else if (held(editor, GLFW_KEY_Q))
        editor.mapCamera->Zoom(dt);
    // While the left button is held this is tried every frame; off the map it returns early and
    // the map mode stays.
    if (buttonHeld(editor, GLFW_MOUSE_BUTTON_LEFT))
        EnterEditModeAtCursor(editor);
}

void EnterEditModeAtCursor(EditorState& editor)
{
    glm::vec2 p = cursorMapPoint(editor);
    // -1 means no sector lies under the point; camera and mode are left unchanged.
    if (editor.world->getPlayerSector2dAtPos(p) == -1)
        return;
    // Map point (1000, 2000) puts the camera at world x 3000, z 6000, 100 above HeightAt(3000,
    // 6000).
    float const wx = worldPerMapUnit * p.x;
    float const wz = worldPerMapUnit * p.y;
    _cam->SetPosition(glm::vec3(wx, editor.world->HeightAt(wx, wz) + clickHeight, wz));
    // Called directly so that the first edit frame has the new view, frustum and pick without
    // waiting for _cam->moved.
    UpdateCamera(editor);
    glfwSetInputMode(editor.window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    editor.mode = editMode;
}

void UpdateCamera(EditorState& editor)
{
    editor.view = _cam->GetViewMatrix();
    // The frustum is built from projection times view, so the view has to be set first.
    editor.frustum.set(editor.projection * editor.view);
    editor.world->UpdatePlayerZoneBB(
        Nimbrel::Math::Vector3(_cam->position.x, _cam->position.y, _cam->position.z));
    // The normalised front makes the ray's t count world units; on a miss hit becomes false and
    // hitPoint keeps its old value.
    editor.hit = RaycastToTerrain(_cam->position, glm::normalize(_cam->front), editor.world, editor.hitPoint);
    UpdateCircleMeshes(editor.ringVao, editor.ringVbo, editor.brushRadius, editor.hitPoint, editor.world);
    // Cleared last, so edit input calls this again only after _cam moves again.
    _cam->moved = false;
}

void DrawMode(EditorState& editor)
{
    if (editor.mode == editMode)
        DrawEditMode(editor);
    else
        DrawMapMode(editor);
}

void DrawEditMode(EditorState& editor)
{
    glUseProgram(editor.terrainProgram);
    editor.world->Draw(editor.frustum, editor.view, editor.projection, editor.terrainProgram, false);
    // The ring is drawn only with a current hit, because hitPoint may otherwise be stale.
    if (editor.hit)
        DrawCircle(editor.circleProgram, editor.ringVao, editor.view, editor.projection);

    GLTtext* text = gltCreateText();
    gltBeginDraw();
    gltColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawOverlayLine(text, EditPositionLine(_cam->position), 0);
    DrawOverlayLine(text, SectorLine(editor.world->getPlayerSector()), 1);
    if (editor.hit) {
        DrawOverlayLine(text, HitPointLine(editor.hitPoint), 2);
        // After this frame's terrain: the edit shows from the next frame.
        applyBrush(editor);
    }
    gltEndDraw();
    gltDeleteText(text);
}

void DrawMapMode(EditorState& editor)
{
    // Depth test off and culling on for the map; RunFrame restores both at the start of the next
    // frame.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glUseProgram(editor.textureProgram);
    glm::mat4 viewProjection = editor.mapCamera->getViewProjection();
    editor.world->Draw2d(editor.mapCamera, editor.tileQuad, viewProjection, editor.textureProgram);

    GLTtext* text = gltCreateText();
    gltBeginDraw();
    gltColor(1.0f, 1.0f, 1.0f, 1.0f);
    DrawOverlayLine(text, MapPositionLine(editor.mapCamera->getPosition()), 0);
    DrawOverlayLine(text, ZoomLine(editor.mapCamera->getZoom()), 1);
    glm::vec2 cursor = cursorMapPoint(editor);
    int const sector = editor.world->getPlayerSector2dAtPos(cursor);
    // The Sector line is left out when the cursor lies off the map.
    if (sector != -1)
        DrawOverlayLine(text, SectorLine(editor.world->getSectorBnkFileName(sector)), 2);
    gltEndDraw();
    gltDeleteText(text);
}
