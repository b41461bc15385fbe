#include "gamedata/Prim.h"

#include "gamedata/EntryChunks.h"
#include "gamedata/Material.h"
#include "render/texturedModel.h"

using namespace entry;

namespace {

// Vertex data: 20 unread bytes, the stream descriptor, then the vertices.
constexpr uint32_t descriptorField = 20;
constexpr size_t descriptorSize = 28;
// Each flag, when set, puts a field of its size into every planar attribute
// record: those of bytes 2 and 4 before the UV pairs, of bytes 10 and 12 after.
constexpr size_t flagField2 = 2;
constexpr size_t flagField4 = 4;
constexpr size_t flagField10 = 10;
constexpr size_t flagField12 = 12;
constexpr uint64_t flagField2Bytes = 8;
constexpr uint64_t flagField4Bytes = 4;
constexpr uint64_t flagField10Bytes = 8;
constexpr uint64_t flagField12Bytes = 8;
constexpr size_t uvSetCountField = 8;
constexpr size_t layoutField = 25;

constexpr unsigned interleavedLayout = 16; // position and UV pairs per vertex
constexpr unsigned planarUvLayout = 1;     // the only planar layout with UV pairs

constexpr uint64_t positionSize = 12;
constexpr uint64_t uvPairSize = 8;

constexpr uint32_t indexListField = 32; // unread bytes before the indices

// What the stream descriptor says about the vertices that follow it.
struct VertexStream {
    unsigned uvSets;
    unsigned layout;
    uint64_t bytesBeforeUvs; // of a planar attribute record
    uint64_t bytesAfterUvs;

    bool interleaved() const { return layout == interleavedLayout; }
    bool planarUvs() const { return layout == planarUvLayout; }

    bool storesUvs() const { return interleaved() || planarUvs(); }

    // What the meshes of vertexCount vertices keep: a position in each, and a UV
    // pair too when the layout stores them.
    uint64_t meshBytes(uint32_t vertexCount) const
    {
        uint64_t const perVertex = sizeof(glm::vec3) + (storesUvs() ? sizeof(glm::vec2) : 0);
        return uvSets * (sizeof(TexturedModel) + vertexCount * perVertex);
    }

    uint64_t bytesPerVertex() const
    {
        if (interleaved())
            return positionSize + uvPairSize * uvSets;
        return positionSize + bytesBeforeUvs + (planarUvs() ? uvPairSize * uvSets : 0) + bytesAfterUvs;
    }
};

// Only the value 1 sets a flag.
uint64_t bytesIfFlagged(unsigned char const* descriptor, size_t field, uint64_t bytes)
{
    return descriptor[field] == 1 ? bytes : 0;
}

VertexStream parseDescriptor(unsigned char const* descriptor)
{
    return VertexStream { descriptor[uvSetCountField], descriptor[layoutField],
        bytesIfFlagged(descriptor, flagField2, flagField2Bytes)
            + bytesIfFlagged(descriptor, flagField4, flagField4Bytes),
        bytesIfFlagged(descriptor, flagField10, flagField10Bytes)
            + bytesIfFlagged(descriptor, flagField12, flagField12Bytes) };
}

// The stream of the vertex data at descriptorAt, when its descriptor and all its
// vertices lie in the file and it has a UV set to fill.
bool readVertexStream(FILE* file, uint32_t descriptorAt, uint32_t vertexCount, VertexStream& stream)
{
    unsigned char descriptor[descriptorSize];
    if (!seekTo(file, descriptorAt) || !readBytes(file, descriptor, descriptorSize))
        return false;
    stream = parseDescriptor(descriptor);
    return stream.uvSets > 0
        && fitsInFile(file, uint64_t(descriptorAt) + descriptorSize, vertexCount * stream.bytesPerVertex());
}

// The triangle at strip position i is kept when it is not degenerate and every
// index names a vertex.
bool keptTriangle(std::vector<uint16_t> const& strip, size_t i, uint32_t vertexCount)
{
    uint16_t const a = strip[i], b = strip[i + 1], c = strip[i + 2];
    bool const degenerate = a == b || a == c || b == c;
    // An index past the last vertex would make the GPU read outside the vertex buffer.
    bool const outside = a >= vertexCount || b >= vertexCount || c >= vertexCount;
    return !degenerate && !outside;
}

} // namespace

Prim::Prim(uint32_t vbOffset, uint32_t ibOffset, uint32_t vertexCount, uint32_t indexCount)
    : vbOffset(vbOffset)
    , ibOffset(ibOffset)
    , vertexCount(vertexCount)
    , indexCount(indexCount)
    , material(nullptr)
{
}

Prim::~Prim()
{
    for (TexturedModel* model : models)
        delete model;
}

void Prim::AddDataBytes(FILE* file, uint32_t entryOffset, CoveredBytes& covered) const
{
    uint32_t const descriptorAt = entryOffset + vbOffset + descriptorField;
    VertexStream stream {};
    bool const meshes = readVertexStream(file, descriptorAt, vertexCount, stream);
    covered.add(descriptorAt, descriptorSize);
    if (!meshes)
        return;
    covered.add(uint64_t(descriptorAt) + descriptorSize, vertexCount * stream.bytesPerVertex());
    uint32_t const indicesAt = entryOffset + ibOffset + indexListField;
    uint64_t const indexBytes = uint64_t(indexCount) * sizeof(uint16_t);
    if (fitsInFile(file, indicesAt, indexBytes))
        covered.add(indicesAt, indexBytes);
}

void Prim::ReadVB(FILE* file, uint32_t entryOffset, ReadBudget& budget)
{
    VertexStream stream {};
    if (!readVertexStream(file, entryOffset + vbOffset + descriptorField, vertexCount, stream)
        || !budget.spend(stream.meshBytes(vertexCount)))
        return;

    for (unsigned k = 0; k < stream.uvSets; ++k) {
        TexturedModel* model = new TexturedModel();
        // Sized once to what the charge paid for: growing lists would hold up to twice that.
        model->positions.reserve(vertexCount);
        if (stream.storesUvs())
            model->uv0.reserve(vertexCount);
        models.push_back(model);
    }
    auto readPosition = [&] {
        float x, y, z;
        readFloat(file, x);
        readFloat(file, y);
        readFloat(file, z);
        for (TexturedModel* model : models)
            model->vert(x, y, z);
    };
    auto readUvPairs = [&] {
        for (TexturedModel* model : models) {
            float u, v;
            readFloat(file, u);
            readFloat(file, v);
            model->uv(0, u, v);
        }
    };

    if (stream.interleaved()) {
        for (uint32_t i = 0; i < vertexCount; ++i) {
            readPosition();
            readUvPairs();
        }
        return;
    }
    for (uint32_t i = 0; i < vertexCount; ++i)
        readPosition();
    for (uint32_t i = 0; i < vertexCount; ++i) {
        skipBytes(file, long(stream.bytesBeforeUvs));
        if (stream.planarUvs())
            readUvPairs();
        skipBytes(file, long(stream.bytesAfterUvs));
    }
}

void Prim::ReadIB(FILE* file, uint32_t entryOffset, ReadBudget& budget)
{
    uint32_t const indicesAt = entryOffset + ibOffset + indexListField;
    if (models.empty() || !fitsInFile(file, indicesAt, uint64_t(indexCount) * sizeof(uint16_t))
        || !budget.spend(uint64_t(indexCount) * sizeof(uint16_t)) || !seekTo(file, indicesAt))
        return;
    std::vector<uint16_t> strip(indexCount);
    for (uint16_t& index : strip)
        readU16(file, index);

    uint64_t indicesPerMesh = 0;
    for (size_t i = 0; i + 2 < strip.size(); ++i)
        indicesPerMesh += keptTriangle(strip, i, vertexCount) ? 3 : 0;
    if (!budget.spend(models.size() * indicesPerMesh * sizeof(unsigned short)))
        return;
    for (TexturedModel* model : models)
        model->indices.reserve(indicesPerMesh);
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        if (!keptTriangle(strip, i, vertexCount))
            continue;
        uint16_t const a = strip[i], b = strip[i + 1], c = strip[i + 2];
        // Every other triangle of a strip winds the other way round.
        for (TexturedModel* model : models) {
            if (i % 2 == 0)
                model->triangle(a, b, c);
            else
                model->triangle(b, a, c);
        }
    }
}

void Prim::BuildVBO()
{
    for (TexturedModel* model : models)
        model->build();
}

void Prim::Draw(glm::mat4 view, glm::mat4 projection, glm::mat4 model, unsigned int program)
{
    if (!material || material->textureIds.empty() || material->textureIds[0] == 0)
        return;
    for (TexturedModel* mesh : models)
        mesh->draw(view, projection, model, material->textureIds[0], program);
}
