/*
 * Helpers shared by the render tests: named RGBA colours, reading back a buffer's contents and
 * size, small nearest-filtered textures, a black clear, single-pixel reads, integer state queries
 * and the layout of one vertex attribute. They all act on the current context and its current
 * bindings, so a caller binds the vertex array it wants to inspect before calling attributeLayout.
 * The texture makers bind on whatever unit is active and leave GL_TEXTURE_2D unbound there.
 */
#pragma once

#include <GL/glew.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/support/GlContext.h"

namespace meshtest {

using Rgba = std::array<unsigned char, 4>;

// Fully opaque colours as four RGBA bytes, compared whole with pixels read back.
Rgba const black = { 0, 0, 0, 255 };
Rgba const red = { 255, 0, 0, 255 };
Rgba const green = { 0, 255, 0, 255 };
Rgba const blue = { 0, 0, 255, 255 };
Rgba const yellow = { 255, 255, 0, 255 };
Rgba const magenta = { 255, 0, 255, 255 };

// The whole content of a buffer object, read through a binding point nothing else uses.
template <typename T>
std::vector<T> readBuffer(unsigned int buffer)
{
    // Going through this binding leaves both the array buffer binding and the element buffer
    // binding of the bound vertex array unchanged; it is reset to 0 afterwards.
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, size, bytes.data());
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    // Trailing bytes short of a whole T are dropped: a 10-byte buffer read as float gives two
    // values.
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

inline GLint bufferSize(unsigned int buffer)
{
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    GLint size = 0;
    glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
    return size;
}

// A 2 x 2 texture, nearest filtering: row 0 (v = 0) red, green; row 1 blue, yellow.
inline unsigned int makeQuadrantTexture()
{
    Rgba const texels[] = { red, green, blue, yellow };
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Tightly packed texels; this unpack alignment stays set in the context for later uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Leaving the active unit unbound means the only binding a later test sees is the one the code
    // under test makes.
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// A 1 x 1 texture of one colour, complete without mipmaps.
inline unsigned int makeSolidTexture(Rgba const& colour)
{
    unsigned int texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

inline void clearToBlack()
{
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

inline Rgba pixelAt(int x, int y)
{
    // Waits for all drawing to finish so the read sees the finished frame.
    glFinish();
    std::vector<unsigned char> const p = testsupport::readPixels(x, y, 1, 1);
    return { p[0], p[1], p[2], p[3] };
}

inline GLint integerState(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The fields are GLint to match glGetVertexAttribiv; offset holds the attribute pointer, which is
// the byte offset into the attribute's buffer.
struct AttributeLayout {
    GLint enabled;
    GLint components;
    GLint type;
    GLint normalized;
    GLint stride;
    size_t offset;
};

// The layout of one attribute of the bound vertex array.
inline AttributeLayout attributeLayout(unsigned int location)
{
    // Zero-initialised, so a field that a failing query does not write reads as 0.
    AttributeLayout layout {};
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &layout.enabled);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_SIZE, &layout.components);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_TYPE, &layout.type);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &layout.normalized);
    glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &layout.stride);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(location, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    layout.offset = reinterpret_cast<size_t>(pointer);
    return layout;
}

} // namespace meshtest
