#pragma once

#include <glm/glm.hpp>

// The orthographic camera of the map mode, in map units with map y pointing up the
// screen. The view is centred on `position` and covers the screen size times `zoom`
// map units. `projection` always matches zoom and screen size, `view` the position.
class Camera2D {
public:
    float screenWidth;  // pixels
    float screenHeight; // pixels
    float zoom;         // map units per pixel, kept within 0.05 to 2 by Zoom
    glm::vec2 position; // map point at the centre of the view
    glm::mat4 projection;
    glm::mat4 view;

    Camera2D(float screenWidth, float screenHeight);

    void setScreenSize(float width, float height);
    void Zoom(float delta);
    void move(glm::vec2 const& delta);
    void setPosition(glm::vec2 const& p);

    glm::mat4 getViewProjection() const;
    glm::vec2 getPosition() const;
    float getZoom() const;

    void updateProjection();
    void updateView();

    // Overlap of the rectangle pos to pos + size with the view; touching an edge
    // is not overlapping.
    bool isRectInView(glm::vec2 const& pos, glm::vec2 const& size) const;
    // Whether the position lies in the rectangle, its edges included.
    bool isCameraInsideRect(glm::vec2 const& pos, glm::vec2 const& size) const;
    // The map point shown at window pixel s (origin top left, y down).
    glm::vec2 screenToWorld(glm::vec2 const& s) const;
};
