/*
 * Keeps a ledger of the GL names that are made and deleted for textures, buffers and vertex
 * arrays, with one set of live names per kind, and passes each call on to the real function. For
 * buffers and vertex arrays, startGl saves GLEW's function pointers and points them at wrappers.
 * For textures, this file defines glGenTextures and glDeleteTextures itself and finds the
 * library's versions through dlsym. A name is recorded after the real call fills it in, and
 * checked before the real call deletes it. The live counts and isLiveTexture let targets check
 * that nothing they made is left.
 */
#include "fuzz/GlLedger.h"

#include <dlfcn.h>

#include <cstdio>
#include <set>

#include "fuzz/FuzzSupport.h"
#include "tests/support/GlContext.h"

namespace fuzz {

namespace {

struct Ledger {
    char const* kind;
    std::set<GLuint> live;

    void made(GLsizei count, GLuint const* names)
    {
        for (GLsizei i = 0; i < count; ++i) {
            // insert gives false when the name is already live, so GL reused a name whose deletion
            // bypassed the ledger.
            if (!live.insert(names[i]).second) {
                std::fprintf(stderr, "GL handed out %s %u, which the ledger holds as live\n", kind, names[i]);
                require(false, "a GL name was deleted where the ledger could not see it");
            }
        }
    }

    // Name 0 is no object: GL ignores it, and so does the ledger.
    void deleted(GLsizei count, GLuint const* names)
    {
        for (GLsizei i = 0; i < count; ++i) {
            // erase returns 0 when the name is absent.
            if (names[i] != 0 && live.erase(names[i]) == 0) {
                std::fprintf(stderr, "%s %u deleted while not live\n", kind, names[i]);
                require(false, "a GL name deleted twice, or never made");
            }
        }
    }
};

// These are globals shared by the namespace wrappers, the extern "C" texture functions and the
// count queries.
Ledger textures { "texture", {} };
Ledger buffers { "buffer", {} };
Ledger vertexArrays { "vertex array", {} };

using GenFunction = void(GLAPIENTRY*)(GLsizei, GLuint*);
using DeleteFunction = void(GLAPIENTRY*)(GLsizei, GLuint const*);

// The library's own function of that name, behind the ledger's.
template <typename Function>
Function nextDefinition(char const* name)
{
    // RTLD_NEXT skips this program's definition and finds the next one in load order, the GL
    // library's.
    void* symbol = dlsym(RTLD_NEXT, name);
    require(symbol != nullptr, "the GL library's own function is missing");
    return reinterpret_cast<Function>(symbol);
}

// Functions beyond GL 1.1 are GLEW's pointers, filled by glewInit: the ledger takes
// their place there.
PFNGLGENBUFFERSPROC realGenBuffers;
PFNGLDELETEBUFFERSPROC realDeleteBuffers;
PFNGLGENVERTEXARRAYSPROC realGenVertexArrays;
PFNGLDELETEVERTEXARRAYSPROC realDeleteVertexArrays;

void GLAPIENTRY genBuffers(GLsizei count, GLuint* names)
{
    // The real call must fill `names` before the ledger can record them.
    realGenBuffers(count, names);
    buffers.made(count, names);
}

void GLAPIENTRY deleteBuffers(GLsizei count, GLuint const* names)
{
    // The check runs first: a failed require stops the run before GL deletes anything.
    buffers.deleted(count, names);
    realDeleteBuffers(count, names);
}

void GLAPIENTRY genVertexArrays(GLsizei count, GLuint* names)
{
    realGenVertexArrays(count, names);
    vertexArrays.made(count, names);
}

void GLAPIENTRY deleteVertexArrays(GLsizei count, GLuint const* names)
{
    vertexArrays.deleted(count, names);
    realDeleteVertexArrays(count, names);
}

} // namespace

void startGl()
{
    testsupport::sharedGlContext();
    // The real pointers are saved before the swap. Saving them after it would store the wrappers,
    // which would then call themselves.
    realGenBuffers = __glewGenBuffers;
    realDeleteBuffers = __glewDeleteBuffers;
    realGenVertexArrays = __glewGenVertexArrays;
    realDeleteVertexArrays = __glewDeleteVertexArrays;
    __glewGenBuffers = genBuffers;
    __glewDeleteBuffers = deleteBuffers;
    __glewGenVertexArrays = genVertexArrays;
    __glewDeleteVertexArrays = deleteVertexArrays;
}

size_t liveTextures()
{
    return textures.live.size();
}

size_t liveBuffers()
{
    return buffers.live.size();
}

size_t liveVertexArrays()
{
    return vertexArrays.live.size();
}

bool isLiveTexture(GLuint name)
{
    return textures.live.count(name) != 0;
}

void requireNoLiveGlNames(char const* when)
{
    // The counts are global since startGl, so names a target made and deleted elsewhere don't
    // count here.
    if (liveTextures() == 0 && liveBuffers() == 0 && liveVertexArrays() == 0)
        return;
    std::fprintf(stderr, "%s: %zu textures, %zu buffers and %zu vertex arrays still live\n", when, liveTextures(),
        liveBuffers(), liveVertexArrays());
    require(false, "GL names made and never deleted");
}

} // namespace fuzz

// GL 1.1 functions are the GL library's exported symbols, which the project's code
// calls directly: these definitions take their place in the fuzz programs.
extern "C" {

void GLAPIENTRY glGenTextures(GLsizei count, GLuint* names)
{
    // The static local resolves the symbol once, on the first call.
    static fuzz::GenFunction const real = fuzz::nextDefinition<fuzz::GenFunction>("glGenTextures");
    real(count, names);
    fuzz::textures.made(count, names);
}

void GLAPIENTRY glDeleteTextures(GLsizei count, GLuint const* names)
{
    static fuzz::DeleteFunction const real = fuzz::nextDefinition<fuzz::DeleteFunction>("glDeleteTextures");
    fuzz::textures.deleted(count, names);
    real(count, names);
}
}
