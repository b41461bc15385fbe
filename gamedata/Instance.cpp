/*
 * Reads one instance record and draws the object linked to it. The record sits at the entry offset
 * plus the instance's own offset. Read must run before the object name can be used to link an
 * object.
 */
#include "gamedata/Instance.h"

#include "gamedata/EntryChunks.h"
#include "gamedata/Object.h"

using namespace entry;

namespace {

constexpr uint32_t transformField = 16; // in an instance record
constexpr long unreadBeforeMaterialList = 4;
constexpr long unreadBeforeObjectName = 8;
constexpr uint32_t noObjectName = 0;

} // namespace

Instance::Instance(unsigned char* name, uint32_t offset)
    : name(name)
    , offset(offset)
    , objectName(nullptr)
    , materialListOffset(0)
    , transform(0.0f)
    , object(nullptr)
    , enabled(true)
{
}

Instance::~Instance()
{
    delete[] name;
    delete[] objectName;
}

void Instance::Read(FILE* file, uint32_t entryOffset)
{
    transform = glm::mat4(0.0f);
    // The && chain stops at the first failed read. The rest of the matrix then stays zero, and the
    // record counts as incomplete.
    bool complete = seekTo(file, entryOffset + offset + transformField);
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            complete = complete && readFloat(file, transform[column][row]);
    // After the 64-byte matrix come 4 unread bytes, the material list offset, 8 unread bytes and
    // the object name offset.
    uint32_t objectNameOffset = 0;
    complete = complete && skipBytes(file, unreadBeforeMaterialList)
        && readU32(file, materialListOffset) && skipBytes(file, unreadBeforeObjectName)
        && readU32(file, objectNameOffset);
    if (!complete)
        return;
    // An offset of 0 gives a zero-filled name instead of null. A failed seek, or a name cut off by
    // the end of the file, leaves it null.
    if (objectNameOffset == noObjectName)
        objectName = new unsigned char[nameSize] {};
    else if (seekTo(file, entryOffset + objectNameOffset))
        objectName = readName(file);
}

void Instance::Draw(glm::mat4 view, glm::mat4 projection, glm::mat4 model, unsigned int program)
{
    if (!object || !enabled)
        return;
    // Stored, not held for this draw: each draw builds on the previous one.
    transform = transform * model;
    object->Draw(view, projection, transform, program);
}
