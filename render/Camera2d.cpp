/*
 * Keeps Camera2D's matrices in step with its fields. Each setter changes its fields, then rebuilds
 * the projection (screen size, zoom) or the view (position). getViewProjection applies the view
 * first, then the projection. The visibility tests and screenToWorld read the same fields, so they
 * always agree with what is drawn.
 */
#include "render/Camera2d.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

float const minZoom = 0.05f;
float const maxZoom = 2.0f;

} // namespace

Camera2D::Camera2D(float screenWidth, float screenHeight)
    : screenWidth(screenWidth)
    , screenHeight(screenHeight)
    , zoom(1.0f)
    , position(0.0f, 0.0f)
{
    updateProjection();
    updateView();
}

void Camera2D::setScreenSize(float width, float height)
{
    screenWidth = width;
    screenHeight = height;
    updateProjection();
}

void Camera2D::Zoom(float delta)
{
    // Adds delta, then clamps. Example: 1.9 + 0.3 = 2.2 becomes 2.0.
    zoom += delta;
    if (zoom > maxZoom)
        zoom = maxZoom;
    if (zoom < minZoom)
        zoom = minZoom;
    updateProjection();
}

void Camera2D::move(glm::vec2 const& delta)
{
    position += delta;
    updateView();
}

void Camera2D::setPosition(glm::vec2 const& p)
{
    position = p;
    updateView();
}

glm::mat4 Camera2D::getViewProjection() const
{
    return projection * view;
}

glm::vec2 Camera2D::getPosition() const
{
    return position;
}

float Camera2D::getZoom() const
{
    return zoom;
}

void Camera2D::updateProjection()
{
    // Half the visible extent in map units. Example: 800 by 600 pixels at zoom 0.5 shows -200 to
    // 200 by -150 to 150 around the position.
    float const hw = zoom * (screenWidth / 2.0f);
    float const hh = zoom * (screenHeight / 2.0f);
    projection = glm::ortho(-hw, hw, -hh, hh, -1.0f, 1.0f);
}

void Camera2D::updateView()
{
    // Translating by -position moves the centre of the view to the origin, where the symmetric
    // projection is centred.
    view = glm::translate(glm::mat4(1.0f), glm::vec3(-position.x, -position.y, 0.0f));
}

bool Camera2D::isRectInView(glm::vec2 const& pos, glm::vec2 const& size) const
{
    float const hw = zoom * (screenWidth * 0.5f);
    float const hh = zoom * (screenHeight * 0.5f);
    // Strict comparisons on both sides make an edge-only contact count as outside.
    return position.x + hw > pos.x
        && pos.x + size.x > position.x - hw
        && position.y + hh > pos.y
        && pos.y + size.y > position.y - hh;
}

bool Camera2D::isCameraInsideRect(glm::vec2 const& pos, glm::vec2 const& size) const
{
    return pos.x <= position.x && position.x <= pos.x + size.x
        && pos.y <= position.y && position.y <= pos.y + size.y;
}

glm::vec2 Camera2D::screenToWorld(glm::vec2 const& s) const
{
    // Maps pixel 0 to -1 and screenWidth to +1, so 400 on an 800-wide screen gives 0. The y line
    // flips, so pixel row 0 (top) gives +1.
    float const ndcX = (s.x + s.x) / screenWidth - 1.0f;
    float const ndcY = 1.0f - (s.y + s.y) / screenHeight;
    // No division by w: it stays 1 under an orthographic projection.
    glm::vec4 const q = glm::inverse(projection * view) * glm::vec4(ndcX, ndcY, 0.0f, 1.0f);
    return glm::vec2(q.x, q.y);
}
