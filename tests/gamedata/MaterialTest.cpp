/*
 * Checks load2DM by writing material entries with writeMaterialEntry, reading them back through
 * EntryFile, and comparing the Material objects it returns. The cases cover how the directory size
 * field fixes the material count, and which slot kinds go into the parallel slotNames and
 * textureNames lists. They also cover which slots only get a "kind -> texture" description, what
 * AllColor answers, that materials come in directory order, and how damaged entries cut the read
 * short. Each case frees what it read with deleteAll, because the loader hands back owning raw
 * pointers.
 */
#include "gamedata/_2DMLoader.h"

#include <gtest/gtest.h>

#include "tests/support/SceneEntryWriter.h"

using namespace testsupport;

namespace {

struct Slot {
    std::string kind;
    std::string texture;
};

// Reads every material of one entry from its offset in the file. The caller owns the returned
// pointers and must pass them to deleteAll.
std::vector<Material*> loadMaterials(std::string const& entry)
{
    EntryFile file(entry);
    return load2DM(file.file, file.entryOffset);
}

// Leaves every other MaterialEntrySpec field, such as the directory size, as the writer sets it by
// default.
std::string entryOf(std::vector<MaterialSpec> const& materials)
{
    MaterialEntrySpec spec;
    spec.materials = materials;
    return writeMaterialEntry(spec);
}

// The accepted slots of a material as (kind, texture) pairs, from its parallel lists.
std::vector<std::pair<std::string, std::string>> acceptedSlots(Material const& material)
{
    // Accepted slots are kept in parallel lists. A slot's texture id is still 0 right after
    // reading, because nothing binds a texture here.
    EXPECT_EQ(material.slotNames.size(), material.textureNames.size());
    EXPECT_EQ(material.textureIds, std::vector<unsigned int>(material.slotNames.size(), 0));
    std::vector<std::pair<std::string, std::string>> slots;
    // Bounded by both lists, so a size mismatch is reported by the checks above rather than read
    // out of range.
    for (size_t i = 0; i < material.slotNames.size() && i < material.textureNames.size(); ++i)
        slots.emplace_back(nameBytes(material.slotNames[i]), nameBytes(material.textureNames[i]));
    return slots;
}

} // namespace

// The count is (directorySize - 16) / 16, rounded down. For example, 16 + 32 + 15 = 63 gives 47 /
// 16 = 2, 16 gives 0, and 16 + 16 gives 1 even though two records were written.
TEST(MaterialEntryTest, DirectorySizeGivesTheMaterialCount)
{
    struct Case {
        char const* label;
        size_t written;
        uint32_t directorySize;
        size_t expected;
    };
    Case const cases[] = {
        { "empty directory", 0, 16, 0 },
        { "two records", 2, 16 + 32, 2 },
        { "remainder of 1 ignored", 2, 16 + 32 + 1, 2 },
        { "remainder of 15 ignored", 2, 16 + 32 + 15, 2 },
        { "size counts fewer records than written", 2, 16 + 16, 1 },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        MaterialEntrySpec spec;
        for (size_t i = 0; i < c.written; ++i)
            spec.materials.push_back({ "mat" + std::to_string(i), { { "COLOR", "tex" } } });
        spec.directorySize = c.directorySize;
        std::vector<Material*> materials = loadMaterials(writeMaterialEntry(spec));
        ASSERT_EQ(materials.size(), c.expected);
        for (size_t i = 0; i < materials.size(); ++i) {
            EXPECT_EQ(nameBytes(materials[i]->name), storedName("mat" + std::to_string(i)));
            EXPECT_EQ(materials[i]->descriptions, std::vector<std::string> { "COLOR -> tex" });
        }
        deleteAll(materials);
    }
}

// A slot whose texture is empty or starts with a zero byte is dropped entirely. Every other slot
// is described as "kind -> texture", in slot order. It is also accepted when its kind is COLOR up
// to the zero byte, starts with DETAIL or MARKS, or is exactly NEONGLOW; capitals must match.
TEST(MaterialEntryTest, SlotsAreAcceptedByKindAndDescribedWhenTheyHaveATexture)
{
    struct Case {
        char const* label;
        std::vector<SlotSpec> slots;
        std::vector<std::pair<std::string, std::string>> accepted;
        std::vector<std::string> descriptions;
    };
    Case const cases[] = {
        { "no slots", {}, {}, {} },
        { "slots without texture leave no trace",
            { { "COLOR", "" }, { "DETAIL1", std::string("\0abc", 4) } }, {}, {} },
        { "COLOR", { { "COLOR", "abc" } }, { { storedName("COLOR"), storedName("abc") } }, { "COLOR -> abc" } },
        { "bytes after COLOR's zero are not compared", { { std::string("COLOR\0xy", 8), "t" } },
            { { std::string("COLOR\0xy", 8), storedName("t") } }, { "COLOR -> t" } },
        { "any DETAIL and MARKS kind", { { "DETAIL9", "d" }, { "MARKS7", "m" }, { "DETAIL", "e" } },
            { { storedName("DETAIL9"), storedName("d") }, { storedName("MARKS7"), storedName("m") },
                { storedName("DETAIL"), storedName("e") } },
            { "DETAIL9 -> d", "MARKS7 -> m", "DETAIL -> e" } },
        { "NEONGLOW", { { "NEONGLOW", "n" } }, { { "NEONGLOW", storedName("n") } }, { "NEONGLOW -> n" } },
        { "kinds not taken are still described",
            { { "COLORS", "c" }, { "NEONGLO", "g" }, { "DETAI", "d" }, { "MARK", "m" }, { "color", "x" } },
            {}, { "COLORS -> c", "NEONGLO -> g", "DETAI -> d", "MARK -> m", "color -> x" } },
        { "eight-character names give a 20-character description", { { "NEONGLOW", "ABCDEFGH" } },
            { { "NEONGLOW", "ABCDEFGH" } }, { "NEONGLOW -> ABCDEFGH" } },
        { "accepted and other slots keep slot order",
            { { "MARKS2", "a" }, { "BUMP", "b" }, { "COLOR", "" }, { "COLOR", "c" } },
            { { storedName("MARKS2"), storedName("a") }, { storedName("COLOR"), storedName("c") } },
            { "MARKS2 -> a", "BUMP -> b", "COLOR -> c" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Material*> materials
            = loadMaterials(entryOf({ { "m", c.slots } }));
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(acceptedSlots(*materials[0]), c.accepted);
        EXPECT_EQ(materials[0]->descriptions, c.descriptions);
        deleteAll(materials);
    }
}

// AllColor is true when no slot was accepted at all. Slots that are only described, like BUMP
// here, do not count against it.
TEST(MaterialEntryTest, AllColorAsksWhetherEveryAcceptedSlotIsColor)
{
    struct Case {
        char const* label;
        std::vector<SlotSpec> slots;
        bool expected;
    };
    Case const cases[] = {
        { "no accepted slot", { { "BUMP", "b" }, { "DETAIL", "" } }, true },
        { "two COLOR slots", { { "COLOR", "a" }, { "COLOR", "b" } }, true },
        { "COLOR then DETAIL1", { { "COLOR", "a" }, { "DETAIL1", "b" } }, false },
        { "COLOR with other bytes after its zero", { { std::string("COLOR\0zz", 8), "a" } }, true },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Material*> materials
            = loadMaterials(entryOf({ { "m", c.slots } }));
        ASSERT_EQ(materials.size(), 1u);
        EXPECT_EQ(materials[0]->AllColor(), c.expected);
        deleteAll(materials);
    }
}

TEST(MaterialEntryTest, MaterialsComeInDirectoryOrderWhateverTheRecordOrder)
{
    MaterialEntrySpec spec;
    spec.materials = { { "first", { { "COLOR", "one" } } }, { "second", { { "DETAIL", "two" } } },
        { "third", { { "MARKS", "three" } } } };
    // Records are written in reverse, so "first" has the last record. The loader must still follow
    // the directory, which the offset check below confirms.
    spec.recordsReversed = true;
    std::vector<Material*> materials = loadMaterials(writeMaterialEntry(spec));
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(nameBytes(materials[0]->name), storedName("first"));
    EXPECT_EQ(materials[0]->descriptions, std::vector<std::string> { "COLOR -> one" });
    EXPECT_EQ(nameBytes(materials[1]->name), storedName("second"));
    EXPECT_EQ(materials[1]->descriptions, std::vector<std::string> { "DETAIL -> two" });
    EXPECT_EQ(nameBytes(materials[2]->name), storedName("third"));
    EXPECT_EQ(materials[2]->descriptions, std::vector<std::string> { "MARKS -> three" });
    EXPECT_GT(materials[0]->offset, materials[2]->offset);
    deleteAll(materials);
}

// Each case damages one field or cuts the file at one point. The loader must return what it read
// up to the fault, with slot lists still parallel, instead of failing outright.
TEST(MaterialEntryTest, CorruptEntriesEndTheReadAtTheirFault)
{
    // Material a's record follows the directory of two records at 80 and holds
    // 272 bytes before its two 32-byte slots; material b's record follows it.
    constexpr uint32_t directorySizeAt = sceneLayout::directorySizeField;
    constexpr uint32_t firstRecordOffsetAt = sceneLayout::firstRecordOffsetField;
    constexpr uint32_t materialAAt = 80;
    // The slot count sits firstSlotRecord bytes into material a's record, and its 32-byte slots
    // follow it.
    constexpr uint32_t slotsOfAAt = materialAAt + sceneLayout::firstSlotRecord;
    std::string const entry = entryOf(
        { { "a", { { "COLOR", "x" }, { "DETAIL", "y" } } }, { "b", { { "MARKS", "z" } } } });
    // Directory records start at byte 48 and are 16 bytes each, and the last one needs only 12. A
    // directory size near 4 GiB therefore yields (entrySize - 48 + 4) / 16 materials.
    uint32_t const entrySize = uint32_t(entry.size());
    using Descriptions = std::vector<std::vector<std::string>>;

    struct Case {
        char const* label;
        std::string entry;
        size_t materials;
        // An empty list checks only the material count, as in the wrapping-offset case.
        Descriptions descriptions; // of the first materials, as many as given
    };
    Case const cases[] = {
        { "intact", entry, 2, { { "COLOR -> x", "DETAIL -> y" }, { "MARKS -> z" } } },
        { "directory size 0", patched(entry, directorySizeAt, 0), 0, {} },
        { "directory size 15", patched(entry, directorySizeAt, 15), 0, {} },
        // The records go on until the file ends; the last needs only its name and offset,
        // not its 4 unread bytes.
        { "directory size near 4 GiB", patched(entry, directorySizeAt, 0xFFFFFFF0),
            (entrySize - 48 + 4) / 16, { { "COLOR -> x", "DETAIL -> y" }, { "MARKS -> z" } } },
        { "file ends inside the second directory record", entry.substr(0, 48 + 16 + 10), 1, { {} } },
        { "file ends after the directory", entry.substr(0, materialAAt), 2, { {}, {} } },
        { "file ends inside the slot count", entry.substr(0, slotsOfAAt - 3), 2, { {}, {} } },
        { "file ends inside a slot", entry.substr(0, slotsOfAAt + 32 + 10), 2, { { "COLOR -> x" }, {} } },
        { "material record beyond the file", patched(entry, firstRecordOffsetAt, 0x7FFFFFFF), 2,
            { {}, { "MARKS -> z" } } },
        { "material offset wrapping past 4 GiB", patched(entry, firstRecordOffsetAt, 0xFFFFFFF0), 2,
            {} },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Material*> materials = loadMaterials(c.entry);
        EXPECT_EQ(materials.size(), c.materials);
        // Bounded by both counts, so a case that reads fewer materials than expected fails on the
        // count and does not index past the end.
        for (size_t i = 0; i < c.descriptions.size() && i < materials.size(); ++i) {
            EXPECT_EQ(materials[i]->descriptions, c.descriptions[i]) << "material " << i;
            // The lists must stay the same length even when the file ends inside a slot.
            EXPECT_EQ(materials[i]->textureNames.size(), materials[i]->slotNames.size());
        }
        deleteAll(materials);
    }
}
