/*
 * Tests load3DD, the reader of instance entries, against objects and materials that load3DG and
 * load2DM read from entries built in memory. Scene reads the fixed geometry and material entries,
 * then an instance entry linked against them, and deletes all three lists when it goes.
 * materialsOf turns each prim's material into its position in the material list, so expectations
 * are lists of positions. The tests cover linking by object name, prim materials set from each
 * instance's list in file order, finding the directory past two chunks, Draw's kept transform,
 * reading through a bank index, and corrupt entries that end the read early.
 */
#include "gamedata/_3DDLoader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "gamedata/_2DMLoader.h"
#include "gamedata/_3DGLoader.h"
#include "gamedata/_BNKLoader.h"
#include "render/texturedModel.h"
#include "tests/support/BankWriter.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/SceneEntryWriter.h"
#include "tests/support/TempWorkDir.h"

using namespace testsupport;

namespace {

constexpr int none = -1; // no material, in lists of material positions

// One triangle with one UV set; its strip of three indices makes one face.
PrimSpec trianglePrim()
{
    PrimSpec prim;
    prim.positions = { { 0, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 } };
    prim.uvSets = { { { 0, 0 }, { 1, 0 }, { 0, 1 } } };
    prim.strip = { 0, 1, 2 };
    return prim;
}

// Objects 0 and 1 are both named "tree", so linking shows which of two same-named objects wins;
// "rock" has no prims, only a BBOX chunk; object 3 has an empty name, which an instance with no
// object name links ("d" below).
std::string geometryEntry()
{
    SubChunkSpec const prim = primChunk(trianglePrim());
    GeometryEntrySpec spec;
    spec.objects = {
        { "tree", { prim, prim, prim }, {} },
        { "tree", { prim }, {} },
        { "rock", { otherChunk("BBOX", 32) }, {} },
        { "", { prim }, {} },
    };
    return writeGeometryEntry(spec);
}

// Materials 0 and 2 share the name "bark": the tests expect prims given "bark" to get material 0,
// the first of that name.
std::string materialEntry()
{
    MaterialEntrySpec spec;
    spec.materials = {
        { "bark", { { "COLOR", "bark1" } } },
        { "leaf", { { "COLOR", "leaf" } } },
        { "bark", { { "COLOR", "bark2" } } },
        { "moss", { { "COLOR", "moss" } } },
    };
    return writeMaterialEntry(spec);
}

// One instance "a" with the identity transform linking "tree", its material names applied to the
// tree's prims in order.
InstanceEntrySpec oneInstance(std::vector<std::string> const& materialNames)
{
    InstanceEntrySpec spec;
    spec.instances = { { "a", glm::mat4(1.0f), "tree", materialNames } };
    return spec;
}

// Objects and materials read from their entries, and the instances that link
// them; deleted in the order the instances need: instances first.
struct Scene {
    std::vector<Object*> objects;
    std::vector<Material*> materials;
    std::vector<Instance*> instances;

    Scene()
    {
        EntryFile geometry(geometryEntry());
        objects = load3DG(geometry.file, geometry.entryOffset);
        EntryFile materialFile(materialEntry());
        materials = load2DM(materialFile.file, materialFile.entryOffset);
    }

    // Delegates first, so the objects and materials exist before load3DD links the instances
    // against them.
    explicit Scene(std::string const& instanceEntry)
        : Scene()
    {
        EntryFile file(instanceEntry);
        instances = load3DD(file.file, file.entryOffset, objects, materials);
    }

    ~Scene()
    {
        deleteAll(instances);
        deleteAll(objects);
        deleteAll(materials);
    }

    // The position of each prim's material in the material list, or none.
    std::vector<int> materialsOf(Object const& object) const
    {
        std::vector<int> positions;
        for (Prim const* prim : object.prims) {
            // A null material, or one not in the list, is reported as none.
            auto found = std::find(materials.begin(), materials.end(), prim->material);
            positions.push_back(found == materials.end() ? none : int(found - materials.begin()));
        }
        return positions;
    }
};

// Every entry differs, so a transform read transposed or with its columns out of order compares
// unequal.
glm::mat4 const placement = {
    { 1, 2, 3, 4 }, { 5, 6, 7, 8 }, { 9, 10, 11, 12 }, { 13, 14, 15, 16 },
};

} // namespace

TEST(InstanceEntryTest, InstancesLinkTheFirstObjectOfTheirNameAndSetItsPrimsMaterials)
{
    InstanceEntrySpec spec;
    spec.instances = {
        { "a", placement, "tree", { "bark", "leaf", "none" } },
        { "b", glm::mat4(1.0f), "rock", { "bark" } },
        { "c", glm::mat4(1.0f), "ghost", { "moss" } },
        { "d", glm::mat4(1.0f), std::nullopt, { "moss" } },
        { "e", glm::mat4(1.0f), "tree", { "moss", "nomatch", "bark" } },
    };
    Scene scene(writeInstanceEntry(spec));
    std::vector<Instance*> const& instances = scene.instances;
    std::vector<Object*> const& objects = scene.objects;

    ASSERT_EQ(instances.size(), 5u);
    char const* const names[] = { "a", "b", "c", "d", "e" };
    // Object 1, the second "tree", is never linked; "c" names "ghost", which no object has; "d",
    // whose record has no object name, links object 3, whose name is empty.
    Object* const linked[] = { objects[0], objects[2], nullptr, objects[3], objects[0] };
    char const* const objectNames[] = { "tree", "rock", "ghost", "", "tree" };
    for (size_t i = 0; i < instances.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(nameBytes(instances[i]->name), storedName(names[i]));
        ASSERT_NE(instances[i]->objectName, nullptr);
        EXPECT_EQ(nameBytes(instances[i]->objectName), storedName(objectNames[i]));
        EXPECT_EQ(instances[i]->object, linked[i]);
        EXPECT_TRUE(instances[i]->enabled);
    }
    EXPECT_EQ(instances[0]->transform, placement);
    EXPECT_EQ(instances[1]->transform, glm::mat4(1.0f));
    // The first record's offset in the file lies before the second's.
    EXPECT_LT(instances[0]->offset, instances[1]->offset);

    // "e" overrides "a" where its names match; an unmatched name keeps the earlier setting.
    EXPECT_EQ(scene.materialsOf(*objects[0]), (std::vector<int> { 3, 1, 0 }));
    // No instance links object 1, so its one prim keeps no material; "d"'s "moss" sets object 3's.
    EXPECT_EQ(scene.materialsOf(*objects[1]), std::vector<int> { none });
    EXPECT_EQ(scene.materialsOf(*objects[3]), std::vector<int> { 3 });
}

// Instances may share one material list (their records give the same offset):
// the last instance whose record names a material still sets each prim.
TEST(InstanceEntryTest, SharedMaterialListsKeepTheLastSettingOfEachPrim)
{
    using sceneLayout::materialListField;
    // Marks an instance that reads its own list; any other value is the instance whose list offset
    // it copies.
    constexpr int own = -1;
    struct Case {
        char const* label;
        std::vector<std::vector<std::string>> lists; // one per instance, all linking "tree"
        std::vector<int> listOf;                      // the instance whose list each one uses
        std::vector<int> expected;
    };
    // Lists apply in instance order and a name matching no material ("none") keeps what was there:
    // in the third case the first instance reads the third's list, giving 0, none, none; the
    // second's leaf, leaf, moss gives 1, 1, 3; the third's bark, none, none gives 0, 1, 3.
    Case const cases[] = {
        { "no list shared: a later name wins", { { "leaf", "leaf", "leaf" }, { "bark", "none", "moss" } },
            { own, own }, { 0, 1, 3 } },
        { "the third shares the first's list", { { "bark", "none", "none" }, { "leaf", "leaf", "none" }, {} },
            { own, own, 0 }, { 0, 1, none } },
        { "the first shares the last's list", { {}, { "leaf", "leaf", "moss" }, { "bark", "none", "none" } },
            { 2, own, own }, { 0, 1, 3 } },
        { "all share one list", { { "moss", "none", "leaf" }, {}, {} }, { own, 0, 0 }, { 3, none, 1 } },
        { "a later list naming nothing keeps the earlier settings",
            { { "moss", "leaf", "bark" }, { "none", "none", "none" }, {} }, { own, own, 1 }, { 3, 1, 0 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        InstanceEntrySpec spec;
        for (size_t i = 0; i < c.lists.size(); ++i)
            spec.instances.push_back({ "i" + std::to_string(i), glm::mat4(1.0f), "tree", c.lists[i] });
        std::string entry = writeInstanceEntry(spec);
        uint32_t const firstRecord = firstInstanceDirectoryRecord(entry);
        // Where instance i's record keeps its material-list offset: directory record i gives the
        // record's offset.
        auto listFieldOf = [&](size_t i) { return u32At(entry, directoryRecordOffsetAt(i, firstRecord)) + materialListField; };
        // Points an instance's list offset at another's list, so both records read the same names;
        // every list written empty ({}) is used only through such a copied offset.
        for (size_t i = 0; i < c.listOf.size(); ++i)
            if (c.listOf[i] != own)
                putU32(entry, listFieldOf(i), u32At(entry, listFieldOf(size_t(c.listOf[i]))));
        Scene scene(entry);
        EXPECT_EQ(scene.materialsOf(*scene.objects[0]), c.expected);
    }
}

TEST(InstanceEntryTest, DirectoryFollowsTheTwoChunksItsLengthsStepOver)
{
    struct Case {
        uint32_t firstLength, secondLength;
    };
    Case const cases[] = { { 16, 16 }, { 32, 48 }, { 100, 20 }, { 16, 1000 } };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firstLength << ", " << c.secondLength);
        InstanceEntrySpec spec = oneInstance({ "leaf", "moss", "bark" });
        spec.instances[0].transform = placement;
        // The reader must step over these two chunks by the lengths written here to reach the
        // directory.
        spec.firstChunkLength = c.firstLength;
        spec.secondChunkLength = c.secondLength;
        Scene scene(writeInstanceEntry(spec));
        ASSERT_EQ(scene.instances.size(), 1u);
        EXPECT_EQ(nameBytes(scene.instances[0]->name), storedName("a"));
        EXPECT_EQ(scene.instances[0]->transform, placement);
        EXPECT_EQ(scene.instances[0]->object, scene.objects[0]);
        // leaf, moss, bark set the three prims to materials 1, 3 and 0.
        EXPECT_EQ(scene.materialsOf(*scene.objects[0]), (std::vector<int> { 1, 3, 0 }));
    }
}

TEST(InstanceEntryTest, DrawStoresTheProductOfItsTransformAndTheModelMatrix)
{
    // The prims' materials have texture id 0, so nothing reaches GL.
    InstanceEntrySpec spec = oneInstance({ "bark" });
    spec.instances[0].transform = placement;
    spec.instances.push_back({ "lost", placement, "ghost", {} });
    Scene scene(writeInstanceEntry(spec));
    ASSERT_EQ(scene.instances.size(), 2u);
    Instance& linked = *scene.instances[0];
    Instance& unlinked = *scene.instances[1];
    glm::mat4 const identity(1.0f);
    glm::mat4 const step = glm::translate(identity, glm::vec3(1, 0, 0));

    // An identity model matrix leaves the stored transform as it was.
    linked.Draw(identity, identity, identity, 0);
    EXPECT_EQ(linked.transform, placement);
    linked.Draw(identity, identity, step, 0);
    // Each draw multiplies the stored transform on the right by the model matrix and keeps the
    // product: two shifts of 1 make placement times a shift of 2.
    linked.Draw(identity, identity, step, 0);
    EXPECT_EQ(linked.transform, placement * glm::translate(identity, glm::vec3(2, 0, 0)));

    // An instance linked to no object keeps its transform when drawn.
    unlinked.Draw(identity, identity, step, 0);
    EXPECT_EQ(unlinked.transform, placement);
    // Nor does a disabled instance change its transform.
    linked.enabled = false;
    glm::mat4 const before = linked.transform;
    linked.Draw(identity, identity, step, 0);
    EXPECT_EQ(linked.transform, before);
}

TEST(InstanceEntryTest, EntriesAreFoundThroughTheBankIndex)
{
    // Instance "a" sets leaf, leaf, moss; "b" then sets only the first prim to bark, giving 0, 1,
    // 3.
    InstanceEntrySpec spec = oneInstance({ "leaf", "leaf", "moss" });
    spec.instances.push_back({ "b", placement, "tree", { "bark" } });
    TempDir dir;
    std::string const path = dir.path() + "/scene.bnk";
    writeBank(path, { { "scene.3dg", geometryEntry() }, { "scene.2dm", materialEntry() },
                        { "scene.3dd", writeInstanceEntry(spec) } });

    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::map<std::string, unsigned long> index = loadBNK(file);
    Scene scene;
    // The default constructor's objects and materials come from separate entries; they are deleted
    // and replaced with those read through the bank, which the destructor then deletes.
    deleteAll(scene.objects);
    deleteAll(scene.materials);
    // Each entry is read at the offset the bank's index gives for its name, narrowed to the 32
    // bits the loaders take.
    scene.objects = load3DG(file, uint32_t(index["scene.3dg"]));
    scene.materials = load2DM(file, uint32_t(index["scene.2dm"]));
    scene.instances = load3DD(file, uint32_t(index["scene.3dd"]), scene.objects, scene.materials);
    std::fclose(file);

    ASSERT_EQ(scene.instances.size(), 2u);
    EXPECT_EQ(scene.instances[0]->object, scene.objects[0]);
    EXPECT_EQ(scene.instances[1]->object, scene.objects[0]);
    EXPECT_EQ(scene.instances[1]->transform, placement);
    EXPECT_EQ(scene.materialsOf(*scene.objects[0]), (std::vector<int> { 0, 1, 3 }));
    ASSERT_EQ(scene.objects.size(), 4u);
    EXPECT_EQ(scene.objects[0]->prims[0]->models.at(0)->positions.size(), 3u);
}

TEST(InstanceEntryTest, CorruptEntriesEndTheReadAtTheirFault)
{
    // With the default chunk lengths 32 and 48 the directory chunk begins at 96:
    // its size at 124, its first record at 128 and the one instance record at 144.
    constexpr uint32_t directorySizeAt = 124;
    constexpr uint32_t firstRecordAt = 128;
    // The directory's first record keeps the instance record's offset 8 bytes in; the instance
    // record lies at 144, right after that 16-byte record.
    constexpr uint32_t firstRecordOffsetAt = firstRecordAt + 8;
    constexpr uint32_t recordAt = 144;
    // Offsets of the record's material-list and object-name fields, which cases below point far
    // past the end of the file.
    constexpr uint32_t materialListOffsetAt = recordAt + sceneLayout::materialListField;
    constexpr uint32_t objectNameOffsetAt = recordAt + sceneLayout::objectNameField;
    // One instance of the given names, with the first and second chunk lengths chosen, 32 and 48
    // by default.
    auto entryWith = [](std::vector<std::string> const& names, uint32_t firstLength = 32,
                         uint32_t secondLength = 48) {
        InstanceEntrySpec spec = oneInstance(names);
        spec.firstChunkLength = firstLength;
        spec.secondChunkLength = secondLength;
        return writeInstanceEntry(spec);
    };
    // The intact entry; were it 300 bytes, a directory size near 4 GiB would give (300 - 128 + 4)
    // / 16 = 11 records, the last ending 4 bytes past the file.
    std::string const entry = entryWith({ "bark", "leaf", "moss" });

    struct Case {
        char const* label;
        std::string entry;
        size_t instances;
        bool linked;               // the first instance
        std::vector<int> materials; // of the first object's prims
    };
    std::vector<int> const unset = { none, none, none };
    // Faults before the directory, or a directory too small for one 16-byte record, leave no
    // instance; faults at the instance record or its object name keep the instance but unlinked
    // and without materials; faults in the material list keep the link and the names read before
    // the fault.
    Case const cases[] = {
        { "intact", entry, 1, true, { 0, 1, 3 } },
        { "first chunk length 8", entryWith({ "bark" }, 8), 0, false, unset },
        { "second chunk length 0", entryWith({ "bark" }, 32, 0), 0, false, unset },
        { "first chunk length near 4 GiB", patched(entry, 24, 0xFFFFFFF0), 0, false, unset },
        { "directory size 0", patched(entry, directorySizeAt, 0), 0, false, unset },
        { "directory size 15", patched(entry, directorySizeAt, 15), 0, false, unset },
        // The records go on until the file ends; the last needs only its name and offset,
        // not its 4 unread bytes.
        { "directory size near 4 GiB", patched(entry, directorySizeAt, 0xFFFFFFF0),
            (entry.size() - firstRecordAt + 4) / 16, true, { 0, 1, 3 } },
        { "file ends inside the directory record", entry.substr(0, firstRecordAt + 10), 0, false, unset },
        { "instance record beyond the file", patched(entry, firstRecordOffsetAt, 0x7FFFFFF0), 1, false,
            unset },
        { "file ends inside the instance record", entry.substr(0, recordAt + 60), 1, false, unset },
        { "object name beyond the file", patched(entry, objectNameOffsetAt, 0x7FFFFFF0), 1, false, unset },
        { "fewer material-name records than prims", entryWith({ "bark" }), 1, true, { 0, none, none } },
        { "file ends inside the last material-name record", entry.substr(0, entry.size() - 20), 1, true,
            { 0, 1, none } },
        { "material list beyond the file", patched(entry, materialListOffsetAt, 0x7FFFFFF0), 1, true,
            unset },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        Scene scene(c.entry);
        EXPECT_EQ(scene.instances.size(), c.instances);
        // The link is checked only when an instance was read.
        if (!scene.instances.empty()) {
            EXPECT_EQ(scene.instances[0]->object, c.linked ? scene.objects[0] : nullptr);
        }
        // Checked in every case: with no instance read, no prim may have been given a material.
        EXPECT_EQ(scene.materialsOf(*scene.objects[0]), c.materials);
    }
}
