/*
 * Drives Camera3D: mouse input changes yaw and pitch, keyboard input moves the position along the
 * derived axes, and GetViewMatrix looks from the position along front. updateCameraVectors
 * rebuilds front, right and up from the angles. The constructor, mouse handling and SetPosition
 * each call it, and each of these paths also raises `moved`.
 */
#include "render/Camera3d2.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace {

float const defaultMovementSpeed = 5.0f;
float const defaultMouseSensitivity = 0.1f;
float const pitchLimit = 89.0f;

} // namespace

Camera3D::Camera3D(glm::vec3 position, glm::vec3 worldUp, float yaw, float pitch)
    : position(position)
    , worldUp(worldUp)
    , yaw(yaw)
    , pitch(pitch)
    , movementSpeed(defaultMovementSpeed)
    , mouseSensitivity(defaultMouseSensitivity)
    , moved(true)
{
    // front, right and up are only set here, so they must be built before the first GetViewMatrix
    // or ProcessKeyboard.
    updateCameraVectors();
}

glm::mat4 Camera3D::GetViewMatrix()
{
    // The look-at target is one unit ahead along front.
    return glm::lookAt(position, position + front, up);
}

void Camera3D::ProcessKeyboard(CameraMovement direction, float deltaTime)
{
    // Distance for this frame. Example: speed 5 and deltaTime 0.016 give 0.08 units.
    float const velocity = movementSpeed * deltaTime;
    switch (direction) {
    case CameraMovement::Forward: position += front * velocity; break;
    case CameraMovement::Backward: position -= front * velocity; break;
    case CameraMovement::Left: position -= right * velocity; break;
    case CameraMovement::Right: position += right * velocity; break;
    // worldUp is not normalised, so its length scales vertical speed.
    case CameraMovement::Up: position += worldUp * velocity; break;
    case CameraMovement::Down: position -= worldUp * velocity; break;
    }
    moved = true;
}

void Camera3D::ProcessMouseMovement(float xoffset, float yoffset, bool constrainPitch)
{
    // Example: sensitivity 0.1 and xoffset 10 turn yaw by 1 degree.
    yaw += xoffset * mouseSensitivity;
    pitch += yoffset * mouseSensitivity;
    // Keeps front off the vertical, where cross(front, worldUp) would vanish.
    if (constrainPitch) {
        if (pitch > pitchLimit)
            pitch = pitchLimit;
        if (pitch < -pitchLimit)
            pitch = -pitchLimit;
    }
    updateCameraVectors();
}

void Camera3D::updateCameraVectors()
{
    // The angles are converted in single precision, the trigonometry runs in
    // double and each component is rounded once.
    double const yawRad = glm::radians(yaw);
    double const pitchRad = glm::radians(pitch);
    glm::vec3 direction;
    // Example: yaw 0 and pitch 0 give (1, 0, 0). Yaw -90 gives about (0, 0, -1).
    direction.x = static_cast<float>(std::cos(yawRad) * std::cos(pitchRad));
    direction.y = static_cast<float>(std::sin(pitchRad));
    direction.z = static_cast<float>(std::sin(yawRad) * std::cos(pitchRad));
    front = glm::normalize(direction);
    // right depends on worldUp, and up is rebuilt from right, so the three axes stay mutually
    // perpendicular.
    right = glm::normalize(glm::cross(front, worldUp));
    up = glm::normalize(glm::cross(right, front));
    moved = true;
}

void Camera3D::SetPosition(glm::vec3 newPosition)
{
    position = newPosition;
    // The angles have not changed, but this call also raises `moved`.
    updateCameraVectors();
}
