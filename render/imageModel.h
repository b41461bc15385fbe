#pragma once

#include <glm/glm.hpp>

// One 256 x 256 map-unit textured square with a corner at the map origin: the quad
// every map tile is drawn with, each at its own position and with its own texture.
class ImageModel {
public:
    unsigned int vao;
    unsigned int vbo;
    unsigned int ebo;

    // Makes and fills the GL objects; the quad's vertex array is left bound.
    ImageModel();
    ~ImageModel();
    // The GL objects belong to exactly one quad.
    ImageModel(ImageModel const&) = delete;
    ImageModel& operator=(ImageModel const&) = delete;

    // Makes `program` current and draws the quad with its corner (0, 0) at `position`
    // and texture coordinate (0, 0) there; `texture` is bound on texture unit 0.
    void Draw(glm::mat4 const& viewProjection, glm::vec2 const& position, unsigned int program,
        unsigned int texture);
};
