/*
 * Checks the listeners that keep these tests independent of their order, in two ways. The first
 * test reruns this binary on the DISABLED_ helpers, each of which leaves behind a child process, a
 * changed setting or changed GL state. It then matches the run's exit status and printed output
 * against one regular expression per row. The other two tests call the support code directly: each
 * table row changes one piece of process-wide or GL state, and the test checks either that the
 * state diff reports exactly that line or that the shared-context reset puts the piece back.
 */
#include <gtest/gtest.h>

#include <regex.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "app/Cameras.h"
#include "gamedata/Options.h"
#include "gamedata/Textures.h"
#include "render/Camera3d2.h"
#include "render/OverlayText.h"
#include "render/Shader.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ChildrenLeft.h"
#include "tests/support/GlContext.h"
#include "tests/support/OptionsSnapshot.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/listeners/LeftStateCheck.h"

// The listeners that keep the tests independent of their order (GlStateReset,
// LeftStateCheck, NoChildLeft) see what a test leaves: each shown catching it, in
// a run of this binary of its own, and each piece they watch or put back shown
// seen or put back.
namespace {

using testsupport::childrenLeft;
using testsupport::processStat;

// Limits in seconds passed to the support helpers: runSeconds for one whole rerun of this binary,
// childSeconds for a helper waiting on a child it started.
double const runSeconds = 120;
double const childSeconds = 30;

// Pairs the arguments with this process's current environment, so a started child gets the same
// variables.
testsupport::ChildCommand childCommand(std::vector<std::string> arguments)
{
    testsupport::ChildCommand command;
    command.arguments = std::move(arguments);
    command.environment = testsupport::currentEnvironment();
    return command;
}

// The first group of every match of an extended regular expression in `text`, or
// the whole match where the expression has no group. (std::regex trips the
// compiler's check for values used uninitialised.)
std::vector<std::string> matches(std::string const& text, std::string const& expression)
{
    regex_t compiled;
    // A bad expression counts as a test failure and yields no matches, so a caller that expects a
    // match fails as well, with the text printed.
    if (regcomp(&compiled, expression.c_str(), REG_EXTENDED) != 0) {
        ADD_FAILURE() << "not a regular expression: " << expression;
        return {};
    }
    std::vector<std::string> found;
    // Slot 0 holds the whole match and slot 1 the first group; POSIX sets an unused slot's offsets
    // to -1.
    regmatch_t match[2];
    // Offsets are relative to text + at, so at moves on to the end of each match. For "12 sh S; 34
    // sh Z; " and "([0-9]+) [^ ]+ [A-Z]; ", the first search matches 0 to 9 and gives "12", and
    // the next starts at 9 and gives "34". REG_NOTBOL keeps ^ from matching after the start, and a
    // step of at least 1 stops an empty match from repeating forever.
    for (size_t at = 0; at <= text.size()
         && regexec(&compiled, text.c_str() + at, 2, match, at == 0 ? 0 : REG_NOTBOL) == 0;
         at += std::max<regoff_t>(match[0].rm_eo, 1)) {
        regmatch_t const& part = match[1].rm_so < 0 ? match[0] : match[1];
        found.push_back(text.substr(at + part.rm_so, part.rm_eo - part.rm_so));
    }
    regfree(&compiled);
    return found;
}

// Each run: the helper tests it runs, how it ends, and what its output shows.
struct ListenerRun {
    char const* name;
    // The helpers to run, in gtest's filter form: names separated by colons, with * for a whole
    // suite.
    char const* tests;
    int status; // 0 passed, 1 failed
    char const* shows; // a regular expression
};

// NoChildLeft names what it finds as "pid name state; ".
ListenerRun const listenerRuns[] = {
    { "NoChildLeft, a running child", "DISABLED_LeftBehind.RunningChild", 1, R"("[0-9]+ sleep [^Z]; ")" },
    { "NoChildLeft, a child ended and not reaped", "DISABLED_LeftBehind.UnreapedChild", 1, R"("[0-9]+ true Z; ")" },
    // Named itself; its own child comes to the test process as it is ended.
    { "NoChildLeft, a running child with a child of its own", "DISABLED_LeftBehind.ChildWithAChild", 1,
        R"("[0-9]+ sh [^Z]; ")" },
    // The orphan may not have become "sleep" yet when the test ends.
    { "NoChildLeft, a grandchild whose parent ended", "DISABLED_LeftBehind.GrandchildOfAnEndedChild", 1,
        R"re("[0-9]+ (sh|sleep) [^Z]; ")re" },
    { "LeftStateCheck, a test", "DISABLED_LeftBehind.ChangedSetting", 1,
        "the test left process-wide state changed for the tests after it:\n"
        "  Options::raycastSize: was \"[0-9]+\", left \"[0-9]+\"" },
    { "LeftStateCheck, a test suite's set-up", "DISABLED_LeftBehindBySuite.*", 1,
        "the test suite left process-wide state changed for the tests after it:\n"
        "  Options::raycastSize: " },
    // The second test sees GL state the first changed unless it was put back.
    { "GlStateReset", "DISABLED_GlLeftBehind.ChangesState:DISABLED_GlLeftBehind.FindsItPutBack", 0,
        R"(\[  PASSED  \] 2 tests\.)" },
};

TEST(ListenersTest, EachCatchesWhatATestLeavesInARunOfItsOwn)
{
    for (ListenerRun const& row : listenerRuns) {
        SCOPED_TRACE(row.name);
        // The DISABLED_ prefix keeps these helpers out of an ordinary run; here only the named
        // ones run, in a separate run of this binary.
        testsupport::BinaryRun const run = testsupport::runOfThisBinary(row.tests, runSeconds);
        EXPECT_EQ(run.status, row.status) << "the run printed:\n" << run.printed;
        EXPECT_FALSE(matches(run.printed, row.shows).empty())
            << "expected a match for " << row.shows << " in what the run printed:\n" << run.printed;
        // What the run left, running or unreaped, came to this process as the run ended.
        for (std::string const& named : matches(run.printed, "([0-9]+) [^ ]+ [A-Z]; ")) {
            // A named pid fails the row only if it still exists as a child of this process; one
            // that is gone or has another parent passes.
            pid_t const pid = std::stoi(named);
            std::optional<testsupport::ProcessStat> const left = processStat(pid);
            EXPECT_FALSE(left && left->parent == getpid())
                << pid << " (" << left->name << ", state " << left->state << ") was named and not ended";
        }
        // Anything still a child of this process after the run fails the row; endChildrenLeft is
        // then called so one row's leftovers are not counted again in the next.
        EXPECT_EQ(childrenLeft(), "") << "left by the run";
        testsupport::endChildrenLeft();
    }
}

// The helpers run by the test above, each leaving what one listener must catch.

TEST(DISABLED_LeftBehind, RunningChild)
{
    // The sleep is still running when the test ends, which the row's [^Z] state expects.
    EXPECT_GT(testsupport::startChild(childCommand({ "sleep", "30" })), 0);
}

TEST(DISABLED_LeftBehind, UnreapedChild)
{
    pid_t const pid = testsupport::startChild(childCommand({ "true" }));
    ASSERT_GT(pid, 0);
    // The child exits at once and is not reaped, so it stays a zombie, in state Z, for the
    // listener to find.
    EXPECT_TRUE(testsupport::endsUnreaped(pid, childSeconds));
}

TEST(DISABLED_LeftBehind, ChildWithAChild)
{
    // The shell waits on its sleep, so both are alive when the test ends; the row expects the
    // shell.
    EXPECT_GT(testsupport::startChild(childCommand({ "sh", "-c", "sleep 30 & wait" })), 0);
}

TEST(DISABLED_LeftBehind, GrandchildOfAnEndedChild)
{
    pid_t const pid = testsupport::startChild(childCommand({ "sh", "-c", "sleep 30 &" }));
    int status = -1;
    // The shell puts its sleep in the background and exits 0 at once; reaping it here leaves only
    // the orphaned sleep running.
    EXPECT_TRUE(testsupport::waitForChild(pid, childSeconds, status));
    EXPECT_EQ(status, 0);
}

TEST(DISABLED_LeftBehind, ChangedSetting)
{
    // Changed inside the test body, so the report must name the test.
    Options::raycastSize += 1;
}

class DISABLED_LeftBehindBySuite : public ::testing::Test {
protected:
    // Changed in the suite's set-up, outside any test, so the report must name the test suite
    // instead.
    static void SetUpTestSuite() { Options::raycastSize += 1; }
};

TEST_F(DISABLED_LeftBehindBySuite, ChangesNothingItself) { }

TEST(DISABLED_GlLeftBehind, ChangesState)
{
    testsupport::sharedGlContext();
    // Left enabled; FindsItPutBack, which runs after it, passes only if the reset in between turns
    // blending off.
    glEnable(GL_BLEND);
}

TEST(DISABLED_GlLeftBehind, FindsItPutBack)
{
    testsupport::sharedGlContext();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// An unset variable is held as nullopt, apart from one set to an empty string, so the destructor
// can unset it rather than set it empty.
std::optional<std::string> variable(char const* name)
{
    char const* const value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Everything a row below changes, put back when the object goes.
class SavedState {
public:
    // Copies each piece as the object is made; options is the first member, so it is built first
    // and destroyed last, after the destructor body.
    SavedState()
        : camera(*_cam)
        , workDir(std::filesystem::current_path())
        , overlayText(gltInitialized)
        , maps(Textures::maps)
        , path(variable("PATH"))
    {
    }
    ~SavedState()
    {
        *_cam = camera;
        std::filesystem::current_path(workDir);
        gltInitialized = overlayText;
        Textures::maps = maps;
        // PATH goes back to its earlier value, or is removed again if it was unset.
        if (path)
            setenv("PATH", path->c_str(), 1);
        else
            unsetenv("PATH");
        // The added variable is always removed, since its row's expected line says it was absent
        // before the change.
        unsetenv(addedVariable);
    }
    SavedState(SavedState const&) = delete;
    SavedState& operator=(SavedState const&) = delete;

    static constexpr char const* addedVariable = "LISTENERS_TEST_ADDED";

private:
    testsupport::OptionsSnapshot options;
    Camera3D camera;
    std::filesystem::path workDir;
    bool overlayText;
    decltype(Textures::maps) maps;
    std::optional<std::string> path;
};

// Each changes one piece of process-wide state; the report is that line alone.
struct StateChange {
    void (*change)();
    char const* line; // a regular expression
};

// Most rows set values such as 7, 12345, 12.5 or 1 2 3; the boolean rows negate the current value,
// so their change always takes.
StateChange const stateChanges[] = {
    { [] { Options::preLoadTerrainTexture = 7; }, R"(Options::preLoadTerrainTexture: was "-?[0-9]+", left "7")" },
    { [] { Options::reduceTerrainTextureByHalf = 7; }, R"(Options::reduceTerrainTextureByHalf: was "-?[0-9]+", left "7")" },
    { [] { Options::preLoadHeightmap = 7; }, R"(Options::preLoadHeightmap: was "-?[0-9]+", left "7")" },
    { [] { Options::path = "elsewhere"; }, R"(Options::path: was "[^"]*", left "elsewhere")" },
    { [] { Options::raycastSize = 12345; }, R"(Options::raycastSize: was "-?[0-9]+", left "12345")" },
    { [] { std::filesystem::current_path("/"); }, R"(working directory: was "[^"]+", left "/")" },
    { [] { setenv(SavedState::addedVariable, "1", 1); }, R"(environment LISTENERS_TEST_ADDED: was \(none\), left "1")" },
    { [] { setenv("PATH", "/nowhere", 1); }, R"(environment PATH: was "[^"]*", left "/nowhere")" },
    { [] { unsetenv("PATH"); }, R"(environment PATH: was "[^"]*", left \(none\))" },
    { [] { gltInitialized = !gltInitialized; }, R"re(gltInitialized: was "(true|false)", left "(true|false)")re" },
    { [] { Textures::maps.push_back({ nullptr, 0 }); }, R"(Textures::maps: was "[0-9]+ pairs", left "[0-9]+ pairs")" },
    { [] { _cam->position = { 1, 2, 3 }; }, R"(_cam->position: was "[^"]+", left "1 2 3")" },
    { [] { _cam->front = { 1, 2, 3 }; }, R"(_cam->front: was "[^"]+", left "1 2 3")" },
    { [] { _cam->up = { 1, 2, 3 }; }, R"(_cam->up: was "[^"]+", left "1 2 3")" },
    { [] { _cam->right = { 1, 2, 3 }; }, R"(_cam->right: was "[^"]+", left "1 2 3")" },
    { [] { _cam->worldUp = { 1, 2, 3 }; }, R"(_cam->worldUp: was "[^"]+", left "1 2 3")" },
    { [] { _cam->yaw = 12.5f; }, R"(_cam->yaw: was "[^"]+", left "12.5")" },
    { [] { _cam->pitch = 12.5f; }, R"(_cam->pitch: was "[^"]+", left "12.5")" },
    { [] { _cam->movementSpeed = 12.5f; }, R"(_cam->movementSpeed: was "[^"]+", left "12.5")" },
    { [] { _cam->mouseSensitivity = 12.5f; }, R"(_cam->mouseSensitivity: was "[^"]+", left "12.5")" },
    { [] { _cam->moved = !_cam->moved; }, R"re(_cam->moved: was "(true|false)", left "(true|false)")re" },
};

TEST(ListenersTest, EveryPieceOfStateLeftChangedIsReported)
{
    for (StateChange const& row : stateChanges) {
        SCOPED_TRACE(row.line);
        std::string report;
        {
            SavedState const saved;
            testsupport::ProcessWideState const before = testsupport::processWideState();
            row.change();
            report = testsupport::stateChanges(before, testsupport::processWideState());
        }
        // The expression is anchored and adds no group, so the whole report must be a newline, two
        // spaces and the row's line. For example: a newline, two spaces, then
        // Options::raycastSize: was "5", left "12345".
        EXPECT_FALSE(matches(report, std::string("^\n  ") + row.line + "$").empty())
            << "expected that line alone, reported: \"" << report << "\"";
    }
}

// One of each GL object a row below binds, made in the shared context.
struct GlObjects {
    // Made in whatever context is current, which the test makes the shared one first; the
    // destructor deletes all four objects.
    GlObjects()
    {
        glGenTextures(1, &texture);
        glGenBuffers(1, &buffer);
        glGenVertexArrays(1, &vertexArray);
        char const* const vertex = "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n";
        char const* const fragment = "#version 330 core\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n";
        // The smallest GLSL 330 core pair that links, which gives a real program name for
        // glUseProgram.
        program = linkProgram(compileShader(GL_VERTEX_SHADER, vertex), compileShader(GL_FRAGMENT_SHADER, fragment));
    }
    ~GlObjects()
    {
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &buffer);
        glDeleteVertexArrays(1, &vertexArray);
        glDeleteProgram(program);
    }
    GlObjects(GlObjects const&) = delete;
    GlObjects& operator=(GlObjects const&) = delete;

    GLuint texture = 0;
    GLuint buffer = 0;
    GLuint vertexArray = 0;
    GLuint program = 0;
};

template <typename Value>
std::string printed(Value const* values, int count)
{
    // Joins the values with single spaces, so a viewport of 0, 0, 1600, 800 prints as "0 0 1600
    // 800", the form the rows' fresh strings use.
    std::ostringstream out;
    for (int i = 0; i < count; ++i)
        out << (i ? " " : "") << values[i];
    return out.str();
}

GLint integer(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

std::string integers(GLenum name, int count)
{
    // Four slots hold the largest query made here (viewport, clear colour); count says how many of
    // them are printed.
    GLint values[4] = {};
    glGetIntegerv(name, values);
    return printed(values, count);
}

std::string floats(GLenum name, int count)
{
    GLfloat values[4] = {};
    glGetFloatv(name, values);
    return printed(values, count);
}

GLint lastTextureUnit()
{
    // Units run from GL_TEXTURE0 to GL_TEXTURE0 + max - 1, so this is the highest unit.
    return integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS) - 1;
}

// The 2D texture bound on a unit, the active unit left as it was.
std::string textureOn(GLint unit)
{
    GLint const active = integer(GL_ACTIVE_TEXTURE);
    // Reading another unit's binding means making that unit active; putting the active unit back
    // keeps the read from changing what the active-unit row checks.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    std::string const bound = integers(GL_TEXTURE_BINDING_2D, 1);
    glActiveTexture(static_cast<GLenum>(active));
    return bound;
}

void bindTextureOn(GLint unit, GLuint texture)
{
    // Leaves that unit active, so the reset has to put back both the binding and the active unit.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
}

// A pixel of the window, as floats: RGBA, or the depth alone.
std::string pixelInTheMiddle(GLenum format, int channels)
{
    GLfloat values[4] = {};
    glReadPixels(800, 400, 1, 1, format, GL_FLOAT, values);
    return printed(values, channels);
}

// Each changes one piece of GL state; `read` prints it, as it must read after the
// reset (GL's initial values, a 1600 x 800 window).
struct GlChange {
    char const* name;
    void (*change)(GlObjects const&);
    std::string (*read)();
    // What read must return after the reset; right after change, it must return something else.
    char const* fresh;
};

GlChange const glChanges[] = {
    { "current context", [](GlObjects const&) { glfwMakeContextCurrent(nullptr); },
        [] { return std::string(glfwGetCurrentContext() ? "current" : "none"); }, "current" },
    { "cursor", [](GlObjects const&) { glfwSetInputMode(glfwGetCurrentContext(), GLFW_CURSOR, GLFW_CURSOR_DISABLED); },
        [] {
            // Any cursor mode other than normal reads as "not normal".
            return std::string(
                glfwGetInputMode(glfwGetCurrentContext(), GLFW_CURSOR) == GLFW_CURSOR_NORMAL ? "normal" : "not normal");
        },
        "normal" },
    { "error flag", [](GlObjects const&) { glEnable(0); }, [] { return std::to_string(glGetError()); }, "0" },
    { "GL_DEPTH_TEST", [](GlObjects const&) { glEnable(GL_DEPTH_TEST); },
        [] { return std::to_string(glIsEnabled(GL_DEPTH_TEST)); }, "0" },
    { "GL_CULL_FACE", [](GlObjects const&) { glEnable(GL_CULL_FACE); },
        [] { return std::to_string(glIsEnabled(GL_CULL_FACE)); }, "0" },
    { "GL_BLEND", [](GlObjects const&) { glEnable(GL_BLEND); }, [] { return std::to_string(glIsEnabled(GL_BLEND)); },
        "0" },
    { "clear colour", [](GlObjects const&) { glClearColor(0.25f, 0.5f, 0.75f, 1); },
        [] { return floats(GL_COLOR_CLEAR_VALUE, 4); }, "0 0 0 0" },
    { "viewport", [](GlObjects const&) { glViewport(1, 2, 3, 4); }, [] { return integers(GL_VIEWPORT, 4); },
        "0 0 1600 800" },
    { "pack alignment", [](GlObjects const&) { glPixelStorei(GL_PACK_ALIGNMENT, 8); },
        [] { return integers(GL_PACK_ALIGNMENT, 1); }, "4" },
    { "unpack alignment", [](GlObjects const&) { glPixelStorei(GL_UNPACK_ALIGNMENT, 8); },
        [] { return integers(GL_UNPACK_ALIGNMENT, 1); }, "4" },
    { "program", [](GlObjects const& objects) { glUseProgram(objects.program); },
        [] { return integers(GL_CURRENT_PROGRAM, 1); }, "0" },
    { "vertex array", [](GlObjects const& objects) { glBindVertexArray(objects.vertexArray); },
        [] { return integers(GL_VERTEX_ARRAY_BINDING, 1); }, "0" },
    { "GL_ARRAY_BUFFER", [](GlObjects const& objects) { glBindBuffer(GL_ARRAY_BUFFER, objects.buffer); },
        [] { return integers(GL_ARRAY_BUFFER_BINDING, 1); }, "0" },
    { "GL_COPY_READ_BUFFER", [](GlObjects const& objects) { glBindBuffer(GL_COPY_READ_BUFFER, objects.buffer); },
        [] { return integers(GL_COPY_READ_BUFFER_BINDING, 1); }, "0" },
    { "texture on unit 0", [](GlObjects const& objects) { bindTextureOn(0, objects.texture); },
        [] { return textureOn(0); }, "0" },
    { "texture on the last unit", [](GlObjects const& objects) { bindTextureOn(lastTextureUnit(), objects.texture); },
        [] { return textureOn(lastTextureUnit()); }, "0" },
    { "active texture unit", [](GlObjects const&) { glActiveTexture(GL_TEXTURE3); },
        [] { return std::to_string(integer(GL_ACTIVE_TEXTURE) - GL_TEXTURE0); }, "0" },
    { "colour buffer",
        [](GlObjects const&) {
            // The clear colour is set back at once, so only the buffer's contents differ; the
            // reset must clear the buffer itself, not just restore the clear value.
            glClearColor(1, 0.5f, 0.25f, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
        },
        [] { return pixelInTheMiddle(GL_RGBA, 4); }, "0 0 0 0" },
    { "depth buffer",
        [](GlObjects const&) {
            // Likewise for depth: the buffer holds 0.25 while the clear value is back at 1, the
            // initial depth the row expects.
            glClearDepth(0.25);
            glClear(GL_DEPTH_BUFFER_BIT);
            glClearDepth(1);
        },
        [] { return pixelInTheMiddle(GL_DEPTH_COMPONENT, 1); }, "1" },
};

TEST(ListenersTest, ResetPutsBackEveryPieceOfGlStateItCovers)
{
    testsupport::sharedGlContext();
    GlObjects const objects;
    for (GlChange const& row : glChanges) {
        SCOPED_TRACE(row.name);
        row.change(objects);
        EXPECT_NE(row.read(), row.fresh) << "the change did not take";
        // Reading the error flag clears it: change again after looking.
        row.change(objects);
        testsupport::resetSharedGlContext();
        EXPECT_EQ(row.read(), row.fresh);
    }
}

} // namespace
