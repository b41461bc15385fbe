#include "tests/support/GlContext.h"

#include <cstdio>
#include <cstdlib>

namespace testsupport {

namespace {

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
    GLFWwindow* window = glfwCreateWindow(1600, 800, "GL test", nullptr, nullptr);
    if (!window)
        failWith("glfwCreateWindow failed");
    glfwMakeContextCurrent(window);
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK)
        failWith("glewInit failed");
    // A hidden window has no default framebuffer to speak of on every driver;
    // drawing goes to the back buffer, which llvmpipe always provides.
    glViewport(0, 0, 1600, 800);
    return window;
}

} // namespace

GLFWwindow* sharedGlContext()
{
    static GLFWwindow* window = createContext();
    glfwMakeContextCurrent(window);
    return window;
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
