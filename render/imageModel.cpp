/*
 * Builds one textured square in the constructor: a vertex array recording a buffer of four corners
 * and an index buffer of two triangles. Draw reuses that geometry for every tile, moving it with a
 * translation-only model matrix and choosing the program and texture per call. Uniform locations
 * are looked up by name on each Draw. A GL context must be current for construction, drawing and
 * destruction.
 */
#include "render/imageModel.h"

#include <GL/glew.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>

namespace {

// The quad's side in map units; the corners in quadVertices span 0 to this value on both axes.
float const tileSize = 256.0f;

// x, y in map units, then u, v; counter-clockwise when map y points up the screen,
// so the quad survives back-face culling. Texture row 0 lies along the lower edge.
float const quadVertices[] = {
    0.0f, 0.0f, 0.0f, 0.0f,
    tileSize, 0.0f, 1.0f, 0.0f,
    tileSize, tileSize, 1.0f, 1.0f,
    0.0f, tileSize, 0.0f, 1.0f,
};
// Two triangles sharing the diagonal from corner 0 to corner 2: (0, 1, 2) and (2, 3, 0).
unsigned int const quadIndices[] = { 0, 1, 2, 2, 3, 0 };

// Each vertex is 16 bytes: position at byte 0 for location 0, UV at byte 8 for location 1.
GLsizei const vertexStride = 4 * sizeof(float);
size_t const positionOffset = 0;
size_t const uvOffset = 2 * sizeof(float);

} // namespace

ImageModel::ImageModel()
{
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(quadVertices), quadVertices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    // Bound while the vertex array is, so the array records it and Draw needs no rebinding.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quadIndices), quadIndices, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, vertexStride, reinterpret_cast<void const*>(positionOffset));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, vertexStride, reinterpret_cast<void const*>(uvOffset));
    glEnableVertexAttribArray(1);
}

ImageModel::~ImageModel()
{
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ebo);
}

void ImageModel::Draw(glm::mat4 const& viewProjection, glm::vec2 const& position, unsigned int program,
    unsigned int texture)
{
    glUseProgram(program);
    // A position of (512, 5632) puts the quad's corners at (512, 5632) and (768, 5888).
    glm::mat4 const model = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, position.y, 0.0f));
    glUniformMatrix4fv(glGetUniformLocation(program, "uVP"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniformMatrix4fv(glGetUniformLocation(program, "uModel"), 1, GL_FALSE, glm::value_ptr(model));
    glUniform1i(glGetUniformLocation(program, "uTexture"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(vao);
    // Six indices, taken from the array's size.
    glDrawElements(GL_TRIANGLES, sizeof(quadIndices) / sizeof(quadIndices[0]), GL_UNSIGNED_INT, nullptr);
}
