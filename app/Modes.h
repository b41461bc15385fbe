#pragma once

#include <GLFW/glfw3.h>

class ImageModel;

// What the editor creates at start-up and keeps for the whole run, shared by the
// frame loop and the work of the two modes.
struct EditorState {
    GLFWwindow* window = nullptr;
    unsigned int terrainProgram = 0;
    unsigned int textureProgram = 0;
    ImageModel* tileQuad = nullptr;
};
