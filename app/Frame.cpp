#include "app/Frame.h"

#include <GL/glew.h>

#include "app/Modes.h"
#include "world/World.h"

namespace {

// Streaming follows the frame count, not the clock: one load and one unload every
// second frame.
float const worldTimeStep = 0.16f;

} // namespace

float frameTimeStep(FrameTimer& timer)
{
    double const now = timer.clock();
    if (!timer.started) {
        timer.lastTime = now;
        timer.started = true;
    }
    float const dt = static_cast<float>(now - timer.lastTime);
    timer.lastTime = now;
    return dt;
}

void RunFrame(EditorState& editor, float dt)
{
    // Depth test on and culling off for every frame; the map's drawing reverses both.
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ProcessModeInput(editor, dt);
    editor.world->Update(worldTimeStep);
    DrawMode(editor);
}

void RunFrames(EditorState& editor, FrameTimer& timer)
{
    while (!glfwWindowShouldClose(editor.window)) {
        RunFrame(editor, frameTimeStep(timer));
        glfwSwapBuffers(editor.window);
        glfwPollEvents();
    }
}
