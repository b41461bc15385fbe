/*
 * Holds a named object's prims and deletes them along with its name. LoadPrims reads each prim's
 * vertices before its indices, because ReadIB does nothing while a prim has no meshes. BuildPrims
 * then uploads the meshes.
 */
#include "gamedata/Object.h"

#include "gamedata/Prim.h"

Object::Object(unsigned char* name, int32_t offset)
    : name(name)
    , offset(offset)
{
}

Object::~Object()
{
    for (Prim* prim : prims)
        delete prim;
    prims.clear();
    delete[] name;
}

void Object::AddPrim(Prim* prim)
{
    prims.push_back(prim);
}

void Object::LoadPrims(FILE* file, uint32_t entryOffset, entry::ReadBudget& budget)
{
    for (Prim* prim : prims) {
        prim->ReadVB(file, entryOffset, budget);
        prim->ReadIB(file, entryOffset, budget);
    }
}

void Object::BuildPrims()
{
    for (Prim* prim : prims)
        prim->BuildVBO();
}

void Object::Draw(glm::mat4 view, glm::mat4 projection, glm::mat4 model, unsigned int program)
{
    for (Prim* prim : prims)
        prim->Draw(view, projection, model, program);
}
