#pragma once

struct EditorState;

// One frame of the editor, between reading the timer and swapping the buffers:
// the frame's GL state and clear, the current mode's input with the frame's time
// step dt in seconds, the world's load period advanced by its fixed step, then the
// mode's drawing, overlay text and brush.
void RunFrame(EditorState& editor, float dt);
