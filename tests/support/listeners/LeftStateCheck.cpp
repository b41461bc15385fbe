// Linked into every test executable (not into editor_support, which tools and
// benchmarks link without GoogleTest): registers itself before main runs.

#include "tests/support/listeners/LeftStateCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iomanip>
#include <sstream>

#include "app/Cameras.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "render/Camera3d2.h"
#include "render/OverlayText.h"

// The process environment as POSIX exposes it: a null-terminated array of "NAME=value" strings,
// walked by addEnvironment.
extern char** environ;

namespace testsupport {

namespace {

// Vector components are separated by spaces, so two states compare equal as strings only when
// every component prints the same.
std::string printed(glm::vec3 v)
{
    std::ostringstream out;
    // Nine significant digits tell any two floats apart.
    out << std::setprecision(9) << v.x << ' ' << v.y << ' ' << v.z;
    return out.str();
}

std::string printed(float f)
{
    std::ostringstream out;
    out << std::setprecision(9) << f;
    return out.str();
}

// Dereferences _cam, so the camera must exist whenever processWideState runs. Each field gets its
// own name so that a change reports exactly which one moved.
void addCamera(ProcessWideState& state)
{
    Camera3D const& camera = *_cam;
    state["_cam->position"] = printed(camera.position);
    state["_cam->front"] = printed(camera.front);
    state["_cam->up"] = printed(camera.up);
    state["_cam->right"] = printed(camera.right);
    state["_cam->worldUp"] = printed(camera.worldUp);
    state["_cam->yaw"] = printed(camera.yaw);
    state["_cam->pitch"] = printed(camera.pitch);
    state["_cam->movementSpeed"] = printed(camera.movementSpeed);
    state["_cam->mouseSensitivity"] = printed(camera.mouseSensitivity);
    state["_cam->moved"] = camera.moved ? "true" : "false";
}

// Splits each entry at its first '='. For an entry with no '=', find gives npos, so the whole text
// becomes both the name and the value (npos + 1 wraps to 0). The "environment " prefix keeps
// variable names apart from the other keys.
void addEnvironment(ProcessWideState& state)
{
    for (char** entry = environ; *entry; ++entry) {
        std::string const variable = *entry;
        size_t const equals = variable.find('=');
        state["environment " + variable.substr(0, equals)] = variable.substr(equals + 1);
    }
}

// Present values are quoted, so an absent name ("(none)") differs from a value that is empty ("")
// or that is literally (none).
std::string valueIn(ProcessWideState const& state, std::string const& name)
{
    auto const found = state.find(name);
    return found == state.end() ? "(none)" : '"' + found->second + '"';
}

} // namespace

// The error_code overload of current_path returns an empty path instead of throwing, so a missing
// working directory is recorded as "". Textures::maps is recorded only by its size, e.g. "3
// pairs".
ProcessWideState processWideState()
{
    ProcessWideState state;
    state["Options::preLoadTerrainTexture"] = std::to_string(Options::preLoadTerrainTexture);
    state["Options::reduceTerrainTextureByHalf"] = std::to_string(Options::reduceTerrainTextureByHalf);
    state["Options::preLoadHeightmap"] = std::to_string(Options::preLoadHeightmap);
    state["Options::path"] = Options::path;
    state["Options::raycastSize"] = std::to_string(Options::raycastSize);
    std::error_code error;
    state["working directory"] = std::filesystem::current_path(error).string();
    addEnvironment(state);
    state["gltInitialized"] = gltInitialized ? "true" : "false";
    state["Textures::maps"] = std::to_string(Textures::maps.size()) + " pairs";
    addCamera(state);
    return state;
}

// The union of names from both maps is walked in map order, so the changes come out sorted by
// name. For example, "environment FOO" set to "1" before and gone after gives the line:
// environment FOO: was "1", left (none).
std::string stateChanges(ProcessWideState const& before, ProcessWideState const& after)
{
    ProcessWideState names = before;
    names.insert(after.begin(), after.end());
    std::string changes;
    for (auto const& [name, ignored] : names) {
        std::string const was = valueIn(before, name);
        std::string const is = valueIn(after, name);
        if (was != is)
            changes += "\n  " + name + ": was " + was + ", left " + is;
    }
    return changes;
}

} // namespace testsupport

namespace {

using testsupport::processWideState;
using testsupport::ProcessWideState;

// One failure naming every difference, in the test or suite that made it.
void expectUnchanged(ProcessWideState const& before, char const* what)
{
    // Compares the saved state with the state as it is now.
    std::string const changes = testsupport::stateChanges(before, processWideState());
    if (!changes.empty())
        ADD_FAILURE() << what << " left process-wide state changed for the tests after it:" << changes;
}

// Fails a test, or a suite's set-up and tear-down, that changes the state above
// and does not put it back: the tests after it would see the change.
class LeftStateCheck : public ::testing::EmptyTestEventListener {
    void OnTestSuiteStart(::testing::TestSuite const&) override { suiteStart = processWideState(); }
    void OnTestStart(::testing::TestInfo const&) override { testStart = processWideState(); }
    // A change a test leaves behind is reported here. If it is still there when the suite ends, it
    // is reported again at the suite's end.
    void OnTestEnd(::testing::TestInfo const&) override { expectUnchanged(testStart, "the test"); }
    // This runs after the suite's TearDownTestSuite, so a change made in set-up and undone in
    // tear-down passes.
    void OnTestSuiteEnd(::testing::TestSuite const&) override { expectUnchanged(suiteStart, "the test suite"); }

    ProcessWideState suiteStart;
    ProcessWideState testStart;
};

// A const object at namespace scope, so its constructor runs before main. GoogleTest takes
// ownership of the appended listener.
struct Registrar {
    Registrar() { ::testing::UnitTest::GetInstance()->listeners().Append(new LeftStateCheck); }
} const registrar;

} // namespace
