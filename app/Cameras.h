#pragma once

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <glm/glm.hpp>

class Camera2D;
class Camera3D;

// The 3D camera of the edit mode. A static initialiser makes it before main runs;
// the editor deletes it at shutdown.
extern Camera3D* _cam;

// The cursor-position callback: turns _cam by the cursor's movement since the
// previous event, in either mode. The first event only records the position.
void mouse_callback(GLFWwindow* window, double xpos, double ypos);

// The edit mode's projection, computed once: 45 radians of vertical field of view
// (about 58.3 degrees), aspect 2 for the 1600 x 800 window, depth 0.1 to 4096.
glm::mat4 PerspectiveProjection();

// The map camera for the 1600 x 800 window, centred on the map point it starts at.
Camera2D* CreateMapCamera();
