#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <vector>

namespace testsupport {

// A hidden 1600 x 800 window with a current OpenGL 3.3 context and GLEW loaded,
// made once per process and kept until it ends. Aborts with a message when no
// context can be had, since every GL test depends on it.
GLFWwindow* sharedGlContext();

// When the shared context has been made: makes it current and puts back the state
// a fresh one has (with the whole-window viewport it starts with) wherever the
// editor or a test changes it, and clears its buffers. Nothing before then. Run
// before every test, so that no test sees what an earlier one left.
void resetSharedGlContext();

// Pixels of the current read buffer, RGBA, rows from the bottom as GL gives them.
std::vector<unsigned char> readPixels(int x, int y, int width, int height);

// A 2D texture as the GPU holds it: level 0, RGBA bytes, row 0 first.
struct TextureImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
};

// Reads the texture back; leaves it bound to GL_TEXTURE_2D.
TextureImage readTexture(unsigned int texture);

} // namespace testsupport
