#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

#include "app/Modes.h"
#include "gamedata/Options.h"
#include "render/Shader.h"
#include "render/imageModel.h"
#include "render/texturedModel.h"

namespace {

int const windowWidth = 1600;
int const windowHeight = 800;
char const* const windowTitle = "OpenGL Project";

// Without a window or GL entry points nothing else can run: say what failed
// and leave with a non-zero status instead of carrying on into undefined behaviour.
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
    }
    return window;
}

float frameTimeStep()
{
    static bool first = true;
    static float lastTime = 0;
    float const now = static_cast<float>(glfwGetTime());
    if (first) {
        lastTime = now;
        first = false;
    }
    float const dt = now - lastTime;
    lastTime = now;
    return dt;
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
    editor.textureProgram = LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag");
    editor.tileQuad = new ImageModel;
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);

    while (!glfwWindowShouldClose(window)) {
        float const dt = frameTimeStep();
        (void)dt;
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glfwSwapBuffers(window);
        glfwPollEvents();
    }

    delete editor.tileQuad;
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
