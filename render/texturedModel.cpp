/*
 * Collects a mesh on the CPU through vert, uv, triangle and indice, then build packs it into one
 * interleaved buffer of 60-byte vertices plus a 16-bit index buffer, records both in a vertex
 * array and frees the CPU arrays. draw sets uModel, uView, uProjection, uColor and uTexture0 on
 * the current program and draws the indexed triangles. The built-in terrain program declares those
 * uniforms and reads attribute locations 0 to 5, matching build's layout. Calls go: fill, build
 * once, draw any number of times; deleteModel or the destructor releases the GL objects.
 */
#include "render/texturedModel.h"

#include <GL/glew.h>
#include <glm/gtc/type_ptr.hpp>

#include <cstddef>
#include <iterator>

#include "render/Shader.h"

namespace {

glm::vec2 const noUv(0.0f, 0.0f);
glm::vec4 const white(1.0f, 1.0f, 1.0f, 1.0f);

// A UV set may be shorter than the positions: the vertices past its end get (0, 0).
glm::vec2 uvAt(std::vector<glm::vec2> const& set, size_t vertex)
{
    // With uv1 holding 2 entries and 4 positions, vertices 2 and 3 get (0, 0).
    return vertex < set.size() ? set[vertex] : noUv;
}

// Gives the storage back too: a built mesh keeps its geometry only on the GPU.
template <typename T>
void release(std::vector<T>& values)
{
    // Swapping with an empty temporary returns the capacity as well, which clear() would keep.
    std::vector<T>().swap(values);
}

void setMatrix(unsigned int program, char const* name, glm::mat4 const& matrix)
{
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(matrix));
}

} // namespace

TexturedModel::TexturedModel()
    : built(false)
    , vertexCount(0)
    , indexCount(0)
    , color(white)
    , vao(0)
    , vbo(0)
    , ebo(0)
{
}

TexturedModel::~TexturedModel()
{
    deleteModel();
}

void TexturedModel::vert(float x, float y, float z)
{
    positions.emplace_back(x, y, z);
}

void TexturedModel::uv(int set, float u, float v)
{
    // The table's index is the set number; a set of -1 or 4 falls out at the range check.
    std::vector<glm::vec2>* const sets[] = { &uv0, &uv1, &uv2, &uv3 };
    if (set < 0 || set >= static_cast<int>(std::size(sets)))
        return;
    sets[set]->emplace_back(u, v);
}

// Indices are 16 bits, so one mesh can address vertices 0 to 65535; draw reads them as
// GL_UNSIGNED_SHORT.
void TexturedModel::triangle(unsigned short a, unsigned short b, unsigned short c)
{
    indices.push_back(a);
    indices.push_back(b);
    indices.push_back(c);
}

void TexturedModel::indice(unsigned short i)
{
    indices.push_back(i);
}

void TexturedModel::build()
{
    // Sets 1 to 3 may stay empty. The built check turns a second build into a no-op, since the
    // arrays are already released.
    if (positions.empty() || uv0.empty() || indices.empty() || built)
        return;
    // Kept because the arrays are released below and draw still needs the index count.
    vertexCount = positions.size();
    indexCount = indices.size();

    // The GPU vertex: 15 floats, 60 bytes, attribute locations 0 to 5 in field order,
    // as the terrain program's inputs expect them.
    struct Vertex {
        glm::vec3 position;
        glm::vec2 uvs[4];
        glm::vec4 color;
    };
    // 12 bytes of position, 32 of UVs and 16 of colour with no padding, so the stride and offsets
    // match what the shaders read.
    static_assert(sizeof(Vertex) == 60, "the vertex buffer format is 60 bytes a vertex");
    struct Attribute {
        int components;
        size_t offset;
    };
    // The array index is the attribute location; the offsets come out as 0, 12, 20, 28, 36 and 44.
    Attribute const attributes[] = {
        { 3, offsetof(Vertex, position) },
        { 2, offsetof(Vertex, uvs[0]) },
        { 2, offsetof(Vertex, uvs[1]) },
        { 2, offsetof(Vertex, uvs[2]) },
        { 2, offsetof(Vertex, uvs[3]) },
        { 4, offsetof(Vertex, color) },
    };

    // Sized from the positions: UV entries past the last position are never read.
    std::vector<Vertex> vertices(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) {
        vertices[i].position = positions[i];
        vertices[i].uvs[0] = uvAt(uv0, i);
        vertices[i].uvs[1] = uvAt(uv1, i);
        vertices[i].uvs[2] = uvAt(uv2, i);
        vertices[i].uvs[3] = uvAt(uv3, i);
        // Every vertex colour is white; a tint comes only from the color member through uColor.
        vertices[i].color = white;
    }

    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ebo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, vertexCount * sizeof(Vertex), vertices.data(), GL_STATIC_DRAW);
    // Bound while the vertex array is, so the vertex array records it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, indexCount * sizeof(unsigned short), indices.data(), GL_STATIC_DRAW);
    for (unsigned int location = 0; location < std::size(attributes); ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, attributes[location].components, GL_FLOAT, GL_FALSE, sizeof(Vertex),
            reinterpret_cast<void const*>(attributes[location].offset));
    }
    // Unbinding keeps later buffer or attribute calls from changing this mesh's vertex array.
    glBindVertexArray(0);

    release(positions);
    release(uv0);
    release(uv1);
    release(uv2);
    release(uv3);
    release(indices);
    // Any colour set before build is overwritten; one set after build tints every draw.
    color = white;
    built = true;
}

void TexturedModel::draw(glm::mat4 const& view, glm::mat4 const& projection, glm::mat4 const& model,
    unsigned int texture, unsigned int program)
{
    // Before build, nothing is set on the program and nothing is drawn.
    if (!built)
        return;
    setMatrix(program, "uModel", model);
    setMatrix(program, "uView", view);
    setMatrix(program, "uProjection", projection);
    // The fragment shader multiplies the texel by the vertex colour and by this uniform.
    glUniform4fv(glGetUniformLocation(program, "uColor"), 1, glm::value_ptr(color));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glUniform1i(glGetUniformLocation(program, "uTexture0"), 0);
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_SHORT, nullptr);
    glBindVertexArray(0);
}

void TexturedModel::deleteModel()
{
    if (built) {
        if (vao != 0)
            glDeleteVertexArrays(1, &vao);
        if (vbo != 0)
            glDeleteBuffers(1, &vbo);
        if (ebo != 0)
            glDeleteBuffers(1, &ebo);
    }
    // Marked unbuilt, so a second call or the destructor deletes nothing again.
    built = false;
}

// Transforms by projection, view and model in that order and passes only UV set 0 and the colour
// on; sets 1 to 3 are declared only to match the vertex layout.
char const* const vertexShaderSource =
    "\n"
    "#version 330 core\n"
    "layout(location = 0) in vec3 aPos;\n"
    "layout(location = 1) in vec2 aUV0;\n"
    "layout(location = 2) in vec2 aUV1;\n"
    "layout(location = 3) in vec2 aUV2;\n"
    "layout(location = 4) in vec2 aUV3;\n"
    "layout(location = 5) in vec4 aColor;\n"
    "\n"
    "uniform mat4 uModel;\n"
    "uniform mat4 uView;\n"
    "uniform mat4 uProjection;\n"
    "\n"
    "out vec2 vUV;\n"
    "out vec4 vColor;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    gl_Position = uProjection * uView * uModel * vec4(aPos, 1.0);\n"
    "    vUV = aUV0;\n"
    "    vColor = aColor;\n"
    "}\n";

// With white vertex colours, the output is the texel times uColor.
char const* const fragmentShaderSource =
    "\n"
    "#version 330 core\n"
    "in vec2 vUV;\n"
    "in vec4 vColor;\n"
    "\n"
    "uniform sampler2D uTexture0;\n"
    "uniform vec4 uColor;\n"
    "\n"
    "out vec4 FragColor;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    FragColor = texture(uTexture0, vUV) * vColor * uColor;\n"
    "}\n";

// Neither compile status nor link status is queried here; the program id is returned as
// linkProgram gives it.
unsigned int buildTerrainProgram()
{
    unsigned int const vertexShader = compileShader(GL_VERTEX_SHADER, vertexShaderSource);
    unsigned int const fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentShaderSource);
    return linkProgram(vertexShader, fragmentShader);
}
