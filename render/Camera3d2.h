#pragma once

#include <glm/glm.hpp>

// The six directions of Camera3D::ProcessKeyboard.
enum class CameraMovement : int {
    Forward = 0,  // + front
    Backward = 1, // - front
    Left = 2,     // - right
    Right = 3,    // + right
    Up = 4,       // + worldUp
    Down = 5      // - worldUp
};

// The free-flying camera of the edit mode: a position and an orientation by yaw
// and pitch in degrees, with the unit front, right and up vectors kept from them.
// Every change made through the class raises `moved`; only the application lowers it.
class Camera3D {
public:
    glm::vec3 position;
    glm::vec3 front;   // unit viewing direction
    glm::vec3 up;      // normalize(cross(right, front))
    glm::vec3 right;   // normalize(cross(front, worldUp))
    glm::vec3 worldUp; // stored as given, never normalised
    float yaw;         // degrees; 0 looks along +x, -90 along -z
    float pitch;       // degrees; positive looks up
    float movementSpeed;
    float mouseSensitivity; // degrees per unit of mouse offset
    bool moved;

    Camera3D(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch);

    glm::mat4 GetViewMatrix();
    // Forward and backward follow front with its pitch; up and down stay vertical.
    void ProcessKeyboard(CameraMovement direction, float deltaTime);
    void ProcessMouseMovement(float xoffset, float yoffset, bool constrainPitch);
    void updateCameraVectors();
    void SetPosition(glm::vec3 position);
};
