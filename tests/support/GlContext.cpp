#include "tests/support/GlContext.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

int const windowWidth = 1600;
int const windowHeight = 800;
// GL's initial pack and unpack alignment.
GLint const defaultAlignment = 4;

GLFWwindow* sharedWindow = nullptr;

void failWith(char const* what)
{
    std::fprintf(stderr, "GL test context: %s\n", what);
    std::abort();
}

void printGlfwError(int code, char const* description)
{
    std::fprintf(stderr, "GLFW error %d: %s\n", code, description);
}

GLFWwindow* createContext()
{
    glfwSetErrorCallback(printGlfwError);
    if (!glfwInit())
        failWith("glfwInit failed (is DISPLAY set to a running X server?)");
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, "GL test", nullptr, nullptr);
    if (!window)
        failWith("glfwCreateWindow failed");
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        failWith("glewInit failed");
    // A hidden window has no default framebuffer to speak of on every driver;
    // drawing goes to the back buffer, which llvmpipe always provides.
    glViewport(0, 0, windowWidth, windowHeight);
    return window;
}

// Every texture unit's 2D binding back to 0, unit 0 active.
void unbindTextures()
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    for (GLint unit = 0; unit < units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace

GLFWwindow* sharedGlContext()
{
    if (!sharedWindow)
        sharedWindow = createContext();
    glfwMakeContextCurrent(sharedWindow);
    return sharedWindow;
}

void resetSharedGlContext()
{
    if (!sharedWindow)
        return;
    glfwMakeContextCurrent(sharedWindow);
    glfwSetInputMode(sharedWindow, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    // Error flags stay raised until read: a later test's glGetError would see them.
    while (glGetError() != GL_NO_ERROR) {
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, defaultAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, defaultAlignment);
    glUseProgram(0);
    // The element array binding belongs to the vertex array, so it goes with it.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    unbindTextures();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

std::vector<unsigned char> readPixels(int x, int y, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TextureImage readTexture(unsigned int texture)
{
    TextureImage image;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &image.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &image.height);
    // A filler that shows where GL wrote nothing.
    image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0xCD);
    if (!image.rgba.empty())
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    return image;
}

} // namespace testsupport
