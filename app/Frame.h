#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>

struct EditorState;

// The frame loop's timer: a clock in seconds, GLFW's unless a test gives its own,
// and its reading at the frame before. The readings stay in double precision: a
// float of the clock after a day of running is 8 ms coarse, after a week 62 ms.
struct FrameTimer {
    double (*clock)() = glfwGetTime;
    bool started = false;
    double lastTime = 0.0;
};

// The frame's time step in seconds, the difference of two clock readings made a
// float: 0 for the first frame, then the time since the frame before. Neither
// clamped nor smoothed: every speed of the editor is this step times its rate.
float frameTimeStep(FrameTimer& timer);

// One frame of the editor, between reading the timer and swapping the buffers:
// the frame's GL state and clear, the current mode's input with the frame's time
// step dt in seconds, the world's load period advanced by its fixed step, then the
// mode's drawing, overlay text and brush.
void RunFrame(EditorState& editor, float dt);

// Frames until the window is asked to close, the first included: each with its
// time step from the timer, then the buffers swapped and the window's events
// taken in (the cursor callback among them).
void RunFrames(EditorState& editor, FrameTimer& timer);
