#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include <glm/glm.hpp>

class Prim;

namespace entry {
struct ReadBudget;
}

// A named geometry object: its prims in the order of their PRIM chunks.
//
// The object owns its name buffer and its prims. It belongs to the caller of the
// geometry reader alone: instances that link it only point at it.
class Object {
public:
    unsigned char* name; // 8 bytes, from the entry directory
    int32_t offset;      // absolute file position of the object record
    std::vector<Prim*> prims;

    Object(unsigned char* name, int32_t offset);
    ~Object();
    Object(Object const&) = delete;
    Object& operator=(Object const&) = delete;

    // Takes ownership of the prim.
    void AddPrim(Prim* prim);
    void LoadPrims(FILE* file, uint32_t entryOffset, entry::ReadBudget& budget);
    // Uploads the prims' meshes; needs a current GL context.
    void BuildPrims();
    void Draw(glm::mat4 view, glm::mat4 projection, glm::mat4 model, unsigned int program);
};
