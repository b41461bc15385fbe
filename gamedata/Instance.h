#pragma once

#include <cstdint>
#include <cstdio>

#include <glm/glm.hpp>

class Object;

// One placement of a geometry object from an instance entry.
//
// The instance owns its two name buffers. It only points at its object: objects
// belong to the caller of the geometry reader, who deletes each one once, however
// many instances link it.
class Instance {
public:
    unsigned char* name;         // 8 bytes, from the entry directory
    uint32_t offset;             // of the instance record, from the entry offset
    unsigned char* objectName;   // 8 bytes; null until read, and after a truncated record
    uint32_t materialListOffset; // from the entry offset
    glm::mat4 transform;         // as read; each Draw multiplies it by the model matrix
    Object* object;              // the linked object, or null
    bool enabled;

    Instance(unsigned char* name, uint32_t offset);
    ~Instance();
    Instance(Instance const&) = delete;
    Instance& operator=(Instance const&) = delete;

    // Reads the instance record. A record or object name cut off by the end of the
    // file leaves the object name null, so the instance links to nothing.
    void Read(FILE* file, uint32_t entryOffset);
    // Replaces the transform by transform x model and draws the linked object with
    // it, with the current program; nothing while unlinked or disabled.
    void Draw(glm::mat4 view, glm::mat4 projection, glm::mat4 model, unsigned int program);
};
