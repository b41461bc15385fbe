#pragma once

#include <glm/glm.hpp>

#include <cstddef>
#include <vector>

// An indexed triangle mesh with a position, four UV sets and a colour per vertex.
// Filled on the CPU, uploaded once by build() into one interleaved vertex buffer and
// one 16-bit index buffer, then drawn with a program the caller has made current.
class TexturedModel {
public:
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> uv0; // the set the terrain program samples
    std::vector<glm::vec2> uv1;
    std::vector<glm::vec2> uv2;
    std::vector<glm::vec2> uv3;
    std::vector<unsigned short> indices;
    bool built;
    size_t vertexCount;
    size_t indexCount;
    glm::vec4 color;
    unsigned int vao;
    unsigned int vbo;
    unsigned int ebo;

    TexturedModel();
    ~TexturedModel();
    // The GL objects belong to exactly one mesh.
    TexturedModel(TexturedModel const&) = delete;
    TexturedModel& operator=(TexturedModel const&) = delete;

    void vert(float x, float y, float z);
    // Appends to UV set 0 to 3; any other set number is ignored.
    void uv(int set, float u, float v);
    void triangle(unsigned short a, unsigned short b, unsigned short c);
    void indice(unsigned short i);

    // Uploads the mesh and empties the arrays. Does nothing once built, or while
    // positions, UV set 0 or indices are empty. UV entries missing for a vertex
    // upload as (0, 0); entries beyond the last position are dropped.
    void build();
    // Draws with `program`, which must already be current; does nothing unless built.
    // Leaves vertex array 0 bound and `texture` bound on the active texture unit 0.
    void draw(glm::mat4 const& view, glm::mat4 const& projection, glm::mat4 const& model,
        unsigned int texture, unsigned int program);
    // Deletes the GL objects of a built mesh; afterwards the mesh is unbuilt.
    void deleteModel();
};

// The built-in GLSL texts of the terrain program, each starting with a line feed.
extern char const* const vertexShaderSource;
extern char const* const fragmentShaderSource;

// Compiles and links the terrain program from the built-in texts. Its attribute
// locations are those of the mesh vertex and its uniforms the ones draw() sets.
unsigned int buildTerrainProgram();
