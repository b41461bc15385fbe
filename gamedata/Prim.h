#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <glm/glm.hpp>

class Material;
class TexturedModel;

namespace entry {
class CoveredBytes;
struct ReadBudget;
}

// One drawable piece of a geometry object: one mesh per UV set, each holding all
// the prim's positions and triangles and its own UV set as the set it samples.
//
// The prim owns its meshes and deletes them; it only points at its material,
// which belongs to the caller of the material reader.
class Prim {
public:
    uint32_t vbOffset;    // vertex data, a distance from the entry offset
    uint32_t ibOffset;    // index list, likewise
    uint32_t vertexCount;
    uint32_t indexCount;  // of the triangle strip
    Material* material;   // set by the instance reader
    std::vector<TexturedModel*> models; // entry k for UV set k

    Prim(uint32_t vbOffset, uint32_t ibOffset, uint32_t vertexCount, uint32_t indexCount);
    ~Prim();
    Prim(Prim const&) = delete;
    Prim& operator=(Prim const&) = delete;

    // Adds the bytes ReadVB and ReadIB read to covered.
    void AddDataBytes(FILE* file, uint32_t entryOffset, entry::CoveredBytes& covered) const;
    // Creates and fills the meshes. Vertex data that does not lie wholly inside
    // the file, or whose meshes the budget cannot pay for, gives no meshes.
    void ReadVB(FILE* file, uint32_t entryOffset, entry::ReadBudget& budget);
    // Adds the strip's triangles to every mesh, skipping degenerate ones and those
    // with an index not below the vertex count. An index list that does not lie
    // wholly inside the file, or that the budget cannot pay for, adds nothing.
    void ReadIB(FILE* file, uint32_t entryOffset, entry::ReadBudget& budget);
    void BuildVBO();
    // Draws every mesh with the material's first texture; nothing without one.
    void Draw(glm::mat4 view, glm::mat4 projection, glm::mat4 model, unsigned int program);
};
