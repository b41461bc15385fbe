#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

#include "app/Cameras.h"
#include "app/Frame.h"
#include "app/Modes.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "render/Camera2d.h"
#include "render/Camera3d2.h"
#include "render/OverlayText.h"
#include "render/Shader.h"
#include "render/imageModel.h"
#include "render/texturedModel.h"
#include "world/World.h"

namespace {

int const windowWidth = 1600;
int const windowHeight = 800;
char const* const windowTitle = "OpenGL Project";

// Without a window, GL entry points or the overlay text nothing else can run: say
// what failed and leave with a non-zero status instead of carrying on into
// undefined behaviour.
int failStartup(char const* what)
{
    std::fprintf(stderr, "Cannot start the editor: %s\n", what);
    return 1;
}

GLFWwindow* openWindow()
{
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, windowTitle, nullptr, nullptr);
    if (window) {
        glfwMakeContextCurrent(window);
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
        glfwSetCursorPosCallback(window, mouse_callback);
    }
    return window;
}

// The brush: no hit until the first pick, the ring's program and buffers, the
// smallest radius.
void createBrush(EditorState& editor)
{
    editor.hit = false;
    editor.circleProgram = LoadShader("shaders/circle_shader.vert", "shaders/circle_shader.frag");
    glGenVertexArrays(1, &editor.ringVao);
    glGenBuffers(1, &editor.ringVbo);
    editor.brushRadius = World::smallestBrushRadius;
}

// Everything the editor made, in the order it goes; the context is still current.
// The programs, the ring's buffers and the common textures live until the process ends.
void shutDown(EditorState& editor)
{
    delete _cam;
    _cam = nullptr;
    delete editor.mapCamera;
    delete editor.tileQuad;
    delete editor.world;
    gltTerminate();
    glfwDestroyWindow(editor.window);
    glfwTerminate();
}

} // namespace

int main()
{
    Options::Load();

    if (!glfwInit())
        return failStartup("glfwInit failed (no display?)");
    GLFWwindow* window = openWindow();
    if (!window) {
        glfwTerminate();
        return failStartup("glfwCreateWindow failed (no OpenGL 3.3 context?)");
    }
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        glfwDestroyWindow(window);
        glfwTerminate();
        return failStartup("glewInit failed");
    }

    EditorState editor;
    editor.window = window;
    editor.terrainProgram = buildTerrainProgram();
    editor.world = new World;
    editor.projection = PerspectiveProjection();
    loadCommonTextures();
    createBrush(editor);
    editor.mapCamera = CreateMapCamera();
    editor.textureProgram = LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag");
    editor.tileQuad = new ImageModel;
    editor.mode = mapMode;
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    if (!gltInit()) {
        shutDown(editor);
        return failStartup("gltInit failed (text program or font texture)");
    }

    FrameTimer timer;
    RunFrames(editor, timer);

    shutDown(editor);
    return 0;
}
