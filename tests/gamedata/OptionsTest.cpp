/*
 * Checks that Options::Load reads the settings.ini written into the test's TempWorkDir, and checks
 * the split helper it uses on "=". A global test environment records the Options statics once,
 * before any test changes them. The fixture resets those statics to the defaults before and after
 * each test, because they are shared across the whole process.
 */
#include "gamedata/Options.h"

#include <gtest/gtest.h>

#include "tests/support/TempWorkDir.h"

namespace {

// One snapshot of the five Options statics, so they can be restored and compared as a group.
struct Values {
    int preLoadTerrainTexture;
    int reduceTerrainTextureByHalf;
    int preLoadHeightmap;
    std::string path;
    int raycastSize;
};

// The values Load leaves when no settings file exists, as BuiltInDefaultsWithoutSettingsFile
// checks.
Values const defaults { 0, 1, 1, "data", 512 };

// The settings as the program starts with them, taken once before any test runs
// and so before any test writes them.
Values atStart;

class StartValues : public ::testing::Environment {
public:
    // googletest runs an environment's SetUp before the first test, so these are the untouched
    // start values.
    void SetUp() override
    {
        atStart = { Options::preLoadTerrainTexture, Options::reduceTerrainTextureByHalf, Options::preLoadHeightmap,
            Options::path, Options::raycastSize };
    }
};

::testing::Environment* const startValues = ::testing::AddGlobalTestEnvironment(new StartValues);

void restore(Values const& v)
{
    Options::preLoadTerrainTexture = v.preLoadTerrainTexture;
    Options::reduceTerrainTextureByHalf = v.reduceTerrainTextureByHalf;
    Options::preLoadHeightmap = v.preLoadHeightmap;
    Options::path = v.path;
    Options::raycastSize = v.raycastSize;
}

void expectValues(Values const& v)
{
    EXPECT_EQ(Options::preLoadTerrainTexture, v.preLoadTerrainTexture);
    EXPECT_EQ(Options::reduceTerrainTextureByHalf, v.reduceTerrainTextureByHalf);
    EXPECT_EQ(Options::preLoadHeightmap, v.preLoadHeightmap);
    EXPECT_EQ(Options::path, v.path);
    EXPECT_EQ(Options::raycastSize, v.raycastSize);
}

class OptionsTest : public ::testing::Test {
protected:
    // Tests write the statics directly, so each one must start from the defaults and leave them
    // behind for the next test.
    void SetUp() override { restore(defaults); }
    void TearDown() override { restore(defaults); }
    testsupport::TempWorkDir dir;
};

TEST_F(OptionsTest, BuiltInDefaultsWithoutSettingsFile)
{
    // Starts from the process's own start values rather than the fixture's defaults, so Load
    // itself must produce the defaults.
    restore(atStart);
    Options::Load();
    expectValues(defaults);
}

TEST_F(OptionsTest, SettingsFilesGiveTheirValues)
{
    struct Case {
        char const* name;
        std::string file;
        Values expected;
    };
    // Keys match once blanks and tabs are removed, and capitals must match. Lines starting with
    // "[" are skipped. The value is the second "="-separated field. Numbers take a sign and stop
    // at the first non-digit. A value that fails to parse or is out of int range keeps the
    // previous value.
    Case const cases[] = {
        { "key with blanks", "raycast size = 300\n", { 0, 1, 1, "data", 300 } },
        { "key without blanks", "raycastsize=300", { 0, 1, 1, "data", 300 } },
        { "tabs inside key and value", "ray\tcast size\t=\t3 0 0\n", { 0, 1, 1, "data", 300 } },
        { "wrong capitals match nothing", "Raycast Size = 300\n", defaults },
        { "section line skipped though it holds a key", "[raycast size = 300]\n", defaults },
        { "blank before [ still matches nothing", " [raycast size = 300\n", defaults },
        { "sections carry no meaning", "[General]\nraycast size=300\n", { 0, 1, 1, "data", 300 } },
        { "two equals signs use the middle field", "raycast size=300=77\n", { 0, 1, 1, "data", 300 } },
        { "repeated key: later wins", "raycast size=300\nraycast size=200\n", { 0, 1, 1, "data", 200 } },
        { "negative number stored unchanged", "raycast size=-42\n", { 0, 1, 1, "data", -42 } },
        { "trailing letters after digits", "raycast size=12abc\n", { 0, 1, 1, "data", 12 } },
        { "plus sign", "raycast size=+7\n", { 0, 1, 1, "data", 7 } },
        { "blank-only line ignored", " \t \nraycast size=9\n", { 0, 1, 1, "data", 9 } },
        { "malformed value keeps previous", "raycast size=300\nraycast size=abc\n", { 0, 1, 1, "data", 300 } },
        { "missing value keeps previous", "raycast size=300\nraycast size\n", { 0, 1, 1, "data", 300 } },
        { "empty value keeps previous", "raycast size=300\nraycast size=\n", { 0, 1, 1, "data", 300 } },
        { "lone sign keeps previous", "raycast size=-\n", defaults },
        { "out of int range keeps previous", "raycast size=99999999999\n", defaults },
        { "path value", "path to quenzo = /levels/one\n", { 0, 1, 1, "/levels/one", 512 } },
        { "blanks removed from path", "path to quenzo = /my levels/one\n", { 0, 1, 1, "/mylevels/one", 512 } },
        { "path without = keeps previous", "path to quenzo\n", defaults },
        { "empty path value is stored", "path to quenzo=\n", { 0, 1, 1, "", 512 } },
        { "carriage return line ends", "raycast size=300\r\npath to quenzo=lvl\r\n", { 0, 1, 1, "lvl", 300 } },
        { "unknown keys and comments ignored", "# comment=1\nfoo=2\n", defaults },
        { "all five keys",
            "load terrain textures at start=1\nreduce terrain texture by half=0\n"
            "load height map at start=0\npath to quenzo=lvl\nraycast size=128",
            { 1, 0, 0, "lvl", 128 } },
        { "flag values stored unchanged", "load height map at start=5\n", { 0, 1, 5, "data", 512 } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so without this a case that expects the defaults would see
        // the previous case's values.
        restore(defaults);
        dir.writeFile("settings.ini", c.file);
        Options::Load();
        expectValues(c.expected);
    }
}

// n separators give n + 1 fields, with empty ones kept. "a==b" gives a, "", b, and "" gives one
// empty field.
TEST(SplitTest, FieldsBetweenSeparators)
{
    struct Case {
        std::string text;
        std::vector<std::string> fields;
    };
    Case const cases[] = {
        { "", { "" } },
        { "a", { "a" } },
        { "a=b", { "a", "b" } },
        { "a==b", { "a", "", "b" } },
        { "=a", { "", "a" } },
        { "a=", { "a", "" } },
        { "=", { "", "" } },
        { "a=b=c", { "a", "b", "c" } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(c.text, '='), c.fields);
    }
}

} // namespace
