#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Cameras.h"
#include "app/Frame.h"
#include "app/Modes.h"
#include "app/Picking.h"
#include "render/Camera2d.h"
#include "render/Camera3d2.h"
#include "render/OverlayText.h"
#include "render/Shader.h"
#include "render/imageModel.h"
#include "render/texturedModel.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/GlContext.h"
#include "tests/support/TempWorkDir.h"
#include "world/Frustum.h"
#include "world/World.h"

namespace {

using apptest::LevelFixture;

// What the tests hold down, read by the editor through its polling hooks.
std::set<int> heldKeys;
std::set<int> heldButtons;
double cursorX = 0;
double cursorY = 0;

int fakeKey(GLFWwindow*, int key)
{
    return heldKeys.count(key) ? GLFW_PRESS : GLFW_RELEASE;
}

int fakeButton(GLFWwindow*, int button)
{
    return heldButtons.count(button) ? GLFW_PRESS : GLFW_RELEASE;
}

void fakeCursor(GLFWwindow*, double* x, double* y)
{
    *x = cursorX;
    *y = cursorY;
}

// Sector (0, 2, 0, 6) has flat ground at 40 and covers the map tile (0, 5632) to
// (256, 5888); its neighbour (0, 2, 1, 6) to the east has no data.
testsupport::SectorGridIndex const flatSector { 0, 2, 0, 6 };
float const ground = 40.0f;
int const flatSectorIndex = 6 * 30;
// Window pixels under the map camera's start view (centre (0, 5888), zoom 1).
glm::vec2 const overFlatTile(900, 500);    // map (100, 5788), world (300, 17364)
glm::vec2 const overEmptyTile(1200, 500);  // map (400, 5788), a sector without data
glm::vec2 const overNoTile(100, 500);      // map (-700, 5788), west of every area
float const dt = 0.5f;                     // a long frame: keys move 16 x 5 = 80 world units

using Rgb = std::array<unsigned char, 3>;
Rgb const ringBlue { 0, 0, 255 };
Rgb const textWhite { 255, 255, 255 };

class ModesTest : public LevelFixture {
protected:
    ModesTest()
    {
        writeSector(flatSector, [](int, int) { return ground; });
        heldKeys.clear();
        heldButtons.clear();
        editor.window = testsupport::sharedGlContext();
        glfwSetInputMode(editor.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        editor.terrainProgram = buildTerrainProgram();
        editor.world = new World;
        editor.projection = PerspectiveProjection();
        editor.circleProgram = LoadShader("shaders/circle_shader.vert", "shaders/circle_shader.frag");
        glGenVertexArrays(1, &editor.ringVao);
        glGenBuffers(1, &editor.ringVbo);
        editor.mapCamera = CreateMapCamera();
        editor.textureProgram = LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag");
        editor.tileQuad = new ImageModel;
        editor.getKey = fakeKey;
        editor.getMouseButton = fakeButton;
        editor.getCursorPos = fakeCursor;
    }
    // The overlay text, as the editor has it ready before its first frame.
    void SetUp() override { ASSERT_TRUE(gltInit()); }

    ~ModesTest() override
    {
        gltTerminate();
        delete editor.tileQuad;
        delete editor.mapCamera;
        delete editor.world;
        glDeleteBuffers(1, &editor.ringVbo);
        glDeleteVertexArrays(1, &editor.ringVao);
        glDeleteProgram(editor.terrainProgram);
        glDeleteProgram(editor.circleProgram);
        glDeleteProgram(editor.textureProgram);
        *_cam = savedCamera;
        glfwSetInputMode(editor.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    }

    // A left click at a window pixel in the map mode, as one frame's input.
    void clickAt(glm::vec2 pixel)
    {
        cursorX = pixel.x;
        cursorY = pixel.y;
        heldButtons = { GLFW_MOUSE_BUTTON_LEFT };
        ProcessModeInput(editor, 0.0f);
        heldButtons.clear();
    }

    // Enters the edit mode over the flat tile, looking 45 degrees down, so the pick hits.
    void enterLookingDown()
    {
        _cam->ProcessMouseMovement(0.0f, -450.0f, true);
        clickAt(overFlatTile);
        ASSERT_EQ(editor.mode, editMode);
        ASSERT_TRUE(editor.hit);
    }

    // Zeros in the ring buffer, so that a rebuild shows.
    void spoilRing()
    {
        std::vector<float> const zeros(195, 0.0f);
        glBindBuffer(GL_ARRAY_BUFFER, editor.ringVbo);
        glBufferData(GL_ARRAY_BUFFER, 780, zeros.data(), GL_DYNAMIC_DRAW);
    }

    std::vector<float> ringBuffer() const
    {
        std::vector<float> points(195);
        glBindBuffer(GL_COPY_READ_BUFFER, editor.ringVbo);
        glGetBufferSubData(GL_COPY_READ_BUFFER, 0, 780, points.data());
        return points;
    }

    std::vector<float> ringAround(float radius) const
    {
        std::vector<float> points;
        GenerateCircleMesh(points, radius, editor.hitPoint, editor.world);
        return points;
    }

    // Pixels of the colour in the window rows from top (counted from the window's
    // top) up to bottom, in the frame just drawn.
    size_t pixelsOf(Rgb const& colour, int top, int bottom) const
    {
        std::vector<unsigned char> const pixels = testsupport::readPixels(0, 800 - bottom, 1600, bottom - top);
        size_t count = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            count += Rgb { pixels[i], pixels[i + 1], pixels[i + 2] } == colour;
        return count;
    }

    // Which pixels of overlay row `row` (rows every 32 pixels, text 26 high) are
    // pure white in the frame just drawn: the text's own, whatever lies behind it.
    std::vector<bool> whiteInRow(int row) const
    {
        std::vector<unsigned char> const pixels = testsupport::readPixels(0, 800 - 32 * row - 26, 1600, 26);
        std::vector<bool> white;
        for (size_t i = 0; i < pixels.size(); i += 4)
            white.push_back(Rgb { pixels[i], pixels[i + 1], pixels[i + 2] } == textWhite);
        return white;
    }

    // The same for `line` drawn alone in a cleared frame where that row goes, at
    // 1.5 times the font's size.
    std::vector<bool> whiteOfLineAlone(std::string const& line, int row) const
    {
        glDisable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        GLTtext* text = gltCreateText();
        gltBeginDraw();
        gltColor(1.0f, 1.0f, 1.0f, 1.0f);
        gltSetText(text, line.c_str());
        gltDrawText2D(text, 0.0f, 32.0f * float(row), 1.5f);
        gltEndDraw();
        gltDeleteText(text);
        return whiteInRow(row);
    }

    EditorState editor;
    Camera3D const savedCamera = *_cam;
};

TEST_F(ModesTest, MapKeysPanAndZoomWithTheFirstOfEachPairWinning)
{
    struct Case {
        char const* name;
        std::set<int> keys;
        glm::vec2 move;
        float zoom;
    };
    Case const cases[] = {
        { "nothing held", {}, { 0, 0 }, 1.0f },
        { "left", { GLFW_KEY_LEFT }, { -128, 0 }, 1.0f },
        { "right", { GLFW_KEY_RIGHT }, { 128, 0 }, 1.0f },
        { "left and right pan left", { GLFW_KEY_LEFT, GLFW_KEY_RIGHT }, { -128, 0 }, 1.0f },
        { "up", { GLFW_KEY_UP }, { 0, 128 }, 1.0f },
        { "down", { GLFW_KEY_DOWN }, { 0, -128 }, 1.0f },
        { "up and down pan up", { GLFW_KEY_UP, GLFW_KEY_DOWN }, { 0, 128 }, 1.0f },
        { "diagonal", { GLFW_KEY_RIGHT, GLFW_KEY_DOWN }, { 128, -128 }, 1.0f },
        { "W zooms in", { GLFW_KEY_W }, { 0, 0 }, 0.5f },
        { "Q zooms out", { GLFW_KEY_Q }, { 0, 0 }, 1.5f },
        { "W and Q zoom in", { GLFW_KEY_W, GLFW_KEY_Q }, { 0, 0 }, 0.5f },
        { "edit-mode keys do nothing here", { GLFW_KEY_A, GLFW_KEY_ENTER, GLFW_KEY_RIGHT_SHIFT }, { 0, 0 }, 1.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        editor.mapCamera->setPosition(glm::vec2(0, 5888));
        editor.mapCamera->zoom = 1.0f;
        editor.mapCamera->updateProjection();
        _cam->moved = true;
        heldKeys = c.keys;
        ProcessModeInput(editor, dt);
        EXPECT_EQ(editor.mapCamera->getPosition(), glm::vec2(0, 5888) + c.move);
        EXPECT_EQ(editor.mapCamera->getZoom(), c.zoom);
        EXPECT_EQ(editor.mode, mapMode);
        EXPECT_TRUE(_cam->moved) << "the map mode never updates the 3D camera";
    }
}

TEST_F(ModesTest, ClickOnATilePlacesTheCameraAboveTheTerrainThere)
{
    struct Case {
        char const* name;
        glm::vec2 pixel;
        bool enters;
        glm::vec3 position;
    };
    Case const cases[] = {
        { "tile with data", overFlatTile, true, { 300, ground + 100, 17364 } },
        { "tile without data: height 0", overEmptyTile, true, { 1200, 100, 17364 } },
        { "no tile", overNoTile, false, {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        *_cam = savedCamera;
        editor.mode = 1; // the mode value: 1 the map mode, 0 the edit mode
        glfwSetInputMode(editor.window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        spoilRing();
        clickAt(c.pixel);
        if (!c.enters) {
            EXPECT_EQ(editor.mode, 1);
            EXPECT_EQ(_cam->position, savedCamera.position);
            EXPECT_EQ(glfwGetInputMode(editor.window, GLFW_CURSOR), GLFW_CURSOR_NORMAL);
            continue;
        }
        EXPECT_EQ(editor.mode, 0);
        EXPECT_EQ(glfwGetInputMode(editor.window, GLFW_CURSOR), GLFW_CURSOR_DISABLED) << "the cursor is captured";
        EXPECT_NEAR(_cam->position.x, c.position.x, 1e-2f);
        EXPECT_EQ(_cam->position.y, c.position.y);
        EXPECT_NEAR(_cam->position.z, c.position.z, 1e-2f);
        EXPECT_EQ(_cam->yaw, savedCamera.yaw);
        // The camera update ran: view, frustum, zones, pick, ring, moved flag lowered.
        EXPECT_EQ(editor.view, _cam->GetViewMatrix());
        Frustum expected;
        expected.set(editor.projection * editor.view);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(editor.frustum.planes[i], expected.planes[i]) << "plane " << i;
        EXPECT_EQ(editor.world->playerPosition.x, _cam->position.x);
        EXPECT_FALSE(editor.hit) << "looking level over flat ground";
        EXPECT_EQ(ringBuffer(), ringAround(16.0f)) << "the ring is rebuilt after a miss too";
        EXPECT_FALSE(_cam->moved);
    }
}

TEST_F(ModesTest, ClickLookingDownPicksTheGroundAndRingsIt)
{
    enterLookingDown();
    // 100 above the ground, 45 degrees down along -z: 100 ahead.
    EXPECT_NEAR(editor.hitPoint.x, 300.0f, 1e-2f);
    EXPECT_EQ(editor.hitPoint.y, ground);
    EXPECT_NEAR(editor.hitPoint.z, 17364.0f - 100.0f, 0.2f);
    EXPECT_EQ(ringBuffer(), ringAround(16.0f));
    EXPECT_EQ(editor.world->nearSectors.empty(), false);
}

TEST_F(ModesTest, EditKeysFlyTheCameraAndChangeTheBrush)
{
    enterLookingDown();
    Camera3D const start = *_cam;
    float const step = 80.0f;
    // The brush radius the keys keep it between.
    float const smallest = 16.0f;
    float const largest = 64.0f;
    struct Case {
        char const* name;
        std::set<int> keys;
        glm::vec3 move;
        float radiusBefore;
        float radiusAfter;
    };
    Case const cases[] = {
        { "W forward", { GLFW_KEY_W }, start.front * step, 16, 16 },
        { "S backward", { GLFW_KEY_S }, -start.front * step, 16, 16 },
        { "A left", { GLFW_KEY_A }, -start.right * step, 16, 16 },
        { "D right", { GLFW_KEY_D }, start.right * step, 16, 16 },
        { "space up", { GLFW_KEY_SPACE }, { 0, step, 0 }, 16, 16 },
        { "left shift down", { GLFW_KEY_LEFT_SHIFT }, { 0, -step, 0 }, 16, 16 },
        { "W and S cancel", { GLFW_KEY_W, GLFW_KEY_S }, { 0, 0, 0 }, 16, 16 },
        { "nothing held", {}, { 0, 0, 0 }, 16, 16 },
        { "right arrow", { GLFW_KEY_RIGHT }, { 0, 0, 0 }, 20, 20.5f },
        { "left arrow", { GLFW_KEY_LEFT }, { 0, 0, 0 }, 20, 19.5f },
        { "left and right shrink", { GLFW_KEY_LEFT, GLFW_KEY_RIGHT }, { 0, 0, 0 }, 20, 19.5f },
        { "no smaller than the smallest radius", { GLFW_KEY_LEFT }, { 0, 0, 0 }, smallest + 0.25f, smallest },
        { "no larger than the largest radius", { GLFW_KEY_RIGHT }, { 0, 0, 0 }, largest - 0.25f, largest },
        { "at the limit", { GLFW_KEY_RIGHT }, { 0, 0, 0 }, largest, largest },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        *_cam = start;
        UpdateCamera(editor);
        editor.brushRadius = c.radiusBefore;
        spoilRing();
        std::vector<float> const zeros(195, 0.0f);

        heldKeys = c.keys;
        ProcessModeInput(editor, dt);
        glm::vec3 const expected = start.position + c.move;
        EXPECT_NEAR(_cam->position.x, expected.x, 1e-2f);
        EXPECT_NEAR(_cam->position.y, expected.y, 1e-2f);
        EXPECT_NEAR(_cam->position.z, expected.z, 1e-2f);
        EXPECT_EQ(editor.brushRadius, c.radiusAfter);
        EXPECT_EQ(editor.mode, editMode);
        bool const moved = c.move != glm::vec3(0) || c.keys.count(GLFW_KEY_W);
        bool const ringRebuilt = moved || c.keys.count(GLFW_KEY_LEFT) || c.keys.count(GLFW_KEY_RIGHT);
        EXPECT_FALSE(_cam->moved) << "the camera update lowers the flag";
        EXPECT_EQ(ringBuffer(), ringRebuilt ? ringAround(c.radiusAfter) : zeros);
        EXPECT_EQ(editor.view, _cam->GetViewMatrix());
    }
}

TEST_F(ModesTest, RightShiftReturnsToTheMapOverTheCamera)
{
    enterLookingDown();
    heldKeys = { GLFW_KEY_RIGHT_SHIFT, GLFW_KEY_D };
    ProcessModeInput(editor, dt);
    EXPECT_EQ(editor.mode, mapMode);
    EXPECT_EQ(glfwGetInputMode(editor.window, GLFW_CURSOR), GLFW_CURSOR_NORMAL) << "the cursor is released";
    EXPECT_EQ(editor.mapCamera->getPosition(), glm::vec2(_cam->position.x / 3, _cam->position.z / 3));
    // The camera moved in that frame too, and the update still ran.
    EXPECT_FALSE(_cam->moved);
    EXPECT_EQ(editor.view, _cam->GetViewMatrix());
}

// The frame turns the depth test on and culling off; the map's drawing reverses
// both until the next frame, the edit mode's keeps them. So the edit mode draws
// under its depth test after a map frame too.
TEST_F(ModesTest, EachModeDrawsUnderItsOwnDepthTestAndCulling)
{
    struct Case {
        char const* name;
        int mode;
        bool depthTest;
        bool culling;
    };
    Case const frames[] = {
        { "map", mapMode, false, true },
        { "edit after the map", editMode, true, false },
        { "map after the edit mode", mapMode, false, true },
    };
    enterLookingDown();
    for (Case const& c : frames) {
        SCOPED_TRACE(c.name);
        editor.mode = c.mode;
        RunFrame(editor, dt);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), c.depthTest ? GL_TRUE : GL_FALSE);
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), c.culling ? GL_TRUE : GL_FALSE);
    }
}

// Streaming follows the frame count, not the clock: every frame advances the
// world's load period by 0.16, so a new period opens every second frame at any
// frame rate.
TEST_F(ModesTest, EveryFrameAdvancesTheWorldByTheFixedStep)
{
    for (float const frameTime : { 0.0f, 1.0f / 300, 1.0f / 30, 0.5f }) {
        SCOPED_TRACE(frameTime);
        editor.world->periodTimer = 0.0f;
        RunFrame(editor, frameTime);
        EXPECT_EQ(editor.world->periodTimer, 0.16f);
        RunFrame(editor, frameTime);
        EXPECT_EQ(editor.world->periodTimer, 0.0f) << "a new load period opened";
    }
}

// While the pick hits, the frame shows the blue ring and the hit point's line in
// the third overlay row; after a miss neither, though the ring's buffer still
// holds a ring around the last hit.
TEST_F(ModesTest, EditFrameShowsTheRingAndTheHitPointOnlyWhileThePickHits)
{
    struct Case {
        char const* name;
        int raycastSize;
        bool hit;
    };
    Case const frames[] = {
        { "hit", 512, true },
        { "miss: the reach ends short of the ground", 50, false },
    };
    enterLookingDown();
    int const thirdRowTop = 64;
    int const thirdRowBottom = 64 + 26; // 17 font units at scale 1.5
    for (Case const& c : frames) {
        SCOPED_TRACE(c.name);
        Options::raycastSize = c.raycastSize;
        _cam->moved = true; // as a turn of the cursor leaves it
        RunFrame(editor, 0.0f);
        ASSERT_EQ(editor.hit, c.hit);
        EXPECT_EQ(pixelsOf(ringBlue, 0, 800) > 0, c.hit) << "the ring";
        EXPECT_EQ(pixelsOf(textWhite, thirdRowTop, thirdRowBottom) > 0, c.hit) << "the third line";
    }
}

// Each mode's "Sector:" line names a bank file: the edit mode's, in the second
// row, the sector whose box holds the camera, with an empty name when none does;
// the map mode's, in the third, the tile under the cursor, with an empty name for
// a tile without data and no line off the tiles.
TEST_F(ModesTest, SectorLineNamesTheSectorOfTheCameraOrTheCursor)
{
    struct Case {
        char const* name;
        int mode;
        glm::vec3 camera; // in the edit mode
        glm::vec2 cursor; // in the map mode
        int row;
        char const* line; // null: the row stays dark
    };
    char const* const flatSectorLine = "Sector: data/area-0/area-0-2/sector-0-2-0-6.bnk";
    Case const cases[] = {
        { "edit: over the flat sector", editMode, { 300, ground + 100, 17364 }, {}, 1, flatSectorLine },
        { "edit: over the sector without data", editMode, { 1200, 100, 17364 }, {}, 1,
            "Sector: data/area-0/area-0-2/sector-0-2-1-6.bnk" },
        { "edit: above every sector's box", editMode, { 300, 1100, 17364 }, {}, 1, "Sector: " },
        { "edit: west of every area", editMode, { -300, 100, 17364 }, {}, 1, "Sector: " },
        { "map: over the flat tile", mapMode, {}, overFlatTile, 2, flatSectorLine },
        { "map: over a tile without data", mapMode, {}, overEmptyTile, 2, "Sector: " },
        { "map: off the tiles", mapMode, {}, overNoTile, 2, nullptr },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        editor.mode = c.mode;
        _cam->SetPosition(c.camera);
        _cam->moved = true;
        cursorX = c.cursor.x;
        cursorY = c.cursor.y;
        RunFrame(editor, 0.0f);
        std::vector<bool> const shown = whiteInRow(c.row);
        std::vector<bool> const expected
            = c.line ? whiteOfLineAlone(c.line, c.row) : std::vector<bool>(shown.size(), false);
        auto const lit = [](std::vector<bool> const& white) { return std::count(white.begin(), white.end(), true); };
        ASSERT_TRUE(!c.line || lit(expected) > 0) << "the line alone lights nothing";
        EXPECT_TRUE(shown == expected) << "row " << c.row << " shows " << lit(shown) << " white pixels, not "
                                       << (c.line ? "the " + std::to_string(lit(expected)) + " of \"" + c.line + "\""
                                                  : std::string("none"));
    }
}

TEST_F(ModesTest, HeldButtonsRaiseAndLowerUnderTheBrushAndEnterSaves)
{
    enterLookingDown();
    glm::vec3 const at = editor.hitPoint;
    std::string const bankPath = testsupport::sectorBankPath("data", flatSector);
    std::string const original = testsupport::readFile(bankPath);

    struct Case {
        char const* name;
        std::set<int> buttons;
        bool hit;
        float height; // under the brush afterwards
    };
    Case const cases[] = {
        { "left raises", { GLFW_MOUSE_BUTTON_LEFT }, true, ground + 0.5f },
        { "again", { GLFW_MOUSE_BUTTON_LEFT }, true, ground + 1.0f },
        { "both: the left wins", { GLFW_MOUSE_BUTTON_LEFT, GLFW_MOUSE_BUTTON_RIGHT }, true, ground + 1.5f },
        { "right lowers", { GLFW_MOUSE_BUTTON_RIGHT }, true, ground + 1.0f },
        { "no button", {}, true, ground + 1.0f },
        { "no hit, no edit", { GLFW_MOUSE_BUTTON_LEFT }, false, ground + 1.0f },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        editor.hit = c.hit;
        heldButtons = c.buttons;
        DrawEditMode(editor);
        EXPECT_EQ(editor.world->HeightAt(at.x, at.z), c.height);
        EXPECT_EQ(editor.world->HeightAt(at.x + 15, at.z), c.height) << "inside the radius of 16";
        EXPECT_EQ(editor.world->HeightAt(at.x + 20, at.z), ground) << "outside it";
    }
    heldButtons.clear();
    EXPECT_EQ(testsupport::readFile(bankPath), original) << "nothing is written before Enter";

    heldKeys = { GLFW_KEY_ENTER };
    ProcessModeInput(editor, dt);
    EXPECT_TRUE(editor.world->modifiedSectors.empty());
    std::string const saved = testsupport::readFile(bankPath);
    ASSERT_EQ(saved.size(), original.size());
    EXPECT_NE(saved, original);
}

} // namespace
