#pragma once

#include <GL/glew.h>

#include <cstddef>

// A real GL context (a hidden GLFW window, under a virtual X server) for the targets
// that upload, and a ledger of the GL names handed out and deleted through it.
//
// The ledger sits in front of the real glGen* and glDelete* of textures, buffers
// and vertex arrays and passes every call on. It stops the run when a name is
// deleted that is not live (deleted twice, or never made), and the targets ask it
// that nothing they made is left.
namespace fuzz {

// Makes the context current and starts the ledger; once per process, from
// LLVMFuzzerInitialize.
void startGl();

size_t liveTextures();
size_t liveBuffers();
size_t liveVertexArrays();
bool isLiveTexture(GLuint name);

// Aborts with `when` in the message if any texture, buffer or vertex array made
// since startGl is still live.
void requireNoLiveGlNames(char const* when);

} // namespace fuzz
