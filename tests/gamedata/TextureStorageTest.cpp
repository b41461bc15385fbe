#include "gamedata/_2DBLoader.h"

#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/GlContext.h"
#include "tests/support/LiveHeap.h"

namespace {

// Stands for the largest side the GL context takes (GL_MAX_TEXTURE_SIZE).
constexpr int largest = -1;

// Heap growth per texture for `count` textures of one shape made one after the
// other, as load2DB makes them; deleted again before it returns. As many are
// made and deleted first, so that the driver's tables of names already hold
// them and their growth is not laid on one shape.
int64_t heapAddedPerTexture(int width, int height, int count)
{
    std::vector<unsigned int> const pixels(size_t(width) * size_t(height), 0xFF336699u);
    std::vector<GLuint> textures;
    for (int pass = 0; pass < 2; ++pass) {
        int64_t const before = testsupport::liveHeapBytes();
        for (int k = 0; k < count; ++k)
            textures.push_back(CreateTextureFromIntData(pixels.data(), width, height));
        int64_t const added = testsupport::liveHeapBytes() - before;
        glDeleteTextures(GLsizei(textures.size()), textures.data());
        textures.clear();
        if (pass == 1)
            return added / count;
    }
    return 0;
}

// Each texture is charged at least what making it adds to the process's memory:
// the driver's copy and its objects. The driver pads rows and heights, so a
// texture 1 texel wide takes 16 times its pixel bytes and one row high 4 times,
// and a texture of a few texels takes far more in objects than in pixels: a
// charge of the nominal width x height x 4 bytes fails the narrow, short, odd
// and small shapes here.
TEST(TextureStorageTest, ChargeCoversWhatMakingATextureAdds)
{
    testsupport::sharedGlContext();
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GE(maxSide, 4096);
    struct Case {
        int width, height;
    };
    Case const cases[] = {
        // narrow and tall, up to the largest side
        { 1, 1 }, { 1, 2 }, { 1, 5 }, { 1, 12404 }, { 1, largest }, { 2, 9793 }, { 3, largest }, { 5, largest },
        { 8, largest }, { 15, 4096 }, { 16, largest }, { 17, 4096 },
        // wide and short, up to the largest side
        { 2, 1 }, { 5, 1 }, { 4096, 1 }, { largest, 1 }, { largest, 2 }, { largest, 3 }, { largest, 5 },
        { 4097, 7 },
        // square, small to large
        { 4, 4 }, { 8, 8 }, { 16, 16 }, { 64, 64 }, { 128, 128 }, { 256, 256 }, { 512, 512 }, { 1024, 1024 },
        // odd
        { 3, 3 }, { 13, 7 }, { 17, 17 }, { 33, 65 }, { 255, 257 }, { 1023, 1025 },
        // empty
        { 0, 16 }, { 16, 0 },
    };
    for (Case const& c : cases) {
        int const width = c.width == largest ? maxSide : c.width;
        int const height = c.height == largest ? maxSide : c.height;
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        int64_t const added = heapAddedPerTexture(width, height, 4);
        uint64_t const charge = textureStorageBytes(width, height);
        EXPECT_LE(added, int64_t(charge))
            << "making the texture added " << added << " bytes; it is charged " << charge << " (its pixels "
            << uint64_t(width) * uint64_t(height) * 4 << ")";
    }
}

// The charge itself, stated: rows padded to 16 texels of 4 bytes, heights to 4
// rows, 1/32 of that image for page rounding and 2048 bytes of driver objects.
// The tests that weigh banks against the allowance take the charge from the
// reader; this pins it, so a changed padding or overhead fails here.
TEST(TextureStorageTest, ChargeOfStatedShapes)
{
    struct Case {
        int width, height;
        size_t charge;
    };
    Case const cases[] = {
        { 0, 0, 2048 },
        { 1, 1, 256 + 8 + 2048 },
        { 4, 4, 256 + 8 + 2048 },
        { 16, 4, 256 + 8 + 2048 },
        { 17, 1, 512 + 16 + 2048 },
        { 1, 5, 512 + 16 + 2048 },
        { 1, 16384, 1048576 + 32768 + 2048 },
        { 512, 512, 1048576 + 32768 + 2048 },
        { 1024, 1024, 4194304 + 131072 + 2048 },
    };
    for (Case const& c : cases)
        EXPECT_EQ(textureStorageBytes(c.width, c.height), c.charge) << c.width << " x " << c.height;
}

} // namespace
