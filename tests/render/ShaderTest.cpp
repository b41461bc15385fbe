/*
 * Tests the shader loading and building functions: LoadShader reading a vertex and a fragment file
 * from the working directory, compileShader with linkProgram, buildTerrainProgram, and the overlay
 * text program that gltInit builds. The tests write shader files into a TempWorkDir, capture the
 * error output through errorsOf, and compare the shader and program names before and after, so a
 * leaked or extra object shows. Failing cases check the exact wording and order of the messages: a
 * compile error first, then the link error, each ending in a newline. A rendering test checks the
 * order in which the circle program applies its matrices.
 */
#include "render/Shader.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "render/OverlayText.h"
#include "render/OverlayTextFont.h"
#include "render/texturedModel.h"
#include "tests/render/MeshTestHelpers.h"
#include "tests/support/CapturedOutput.h"
#include "tests/support/ShaderObjects.h"
#include "tests/support/TempWorkDir.h"

using namespace meshtest;
using testsupport::errorsOf;

namespace {

class ShaderTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::sharedGlContext(); }
};

char const* const goodVertex = "#version 330 core\n"
                               "layout(location = 0) in vec3 aPos;\n"
                               "void main() { gl_Position = vec4(aPos, 1.0); }\n";
char const* const goodFragment = "#version 330 core\n"
                                 "out vec4 FragColor;\n"
                                 "void main() { FragColor = vec4(1.0); }\n";
char const* const brokenVertex = "#version 330 core\n"
                                 "void main() { gl_Position = notDeclared; }\n";
char const* const brokenFragment = "#version 330 core\n"
                                   "out vec4 FragColor;\n"
                                   "void main() { FragColor = notDeclared; }\n";

// Compiles source on its own to get the driver's full info log, which is compared with what
// LoadShader prints. The reported length includes the terminating NUL, so the string is cut at the
// first NUL; a length of 0 gives an empty string.
std::string shaderInfoLog(unsigned int type, char const* source)
{
    unsigned int const shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length), '\0');
    glGetShaderInfoLog(shader, length, nullptr, &log[0]);
    glDeleteShader(shader);
    log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
    return log;
}

bool linked(unsigned int program)
{
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

} // namespace

TEST_F(ShaderTest, UnopenableFileNamesBothPathsAndMakesNoGlObject)
{
    testsupport::TempWorkDir workDir;
    workDir.writeFile("present.vert", goodVertex);
    workDir.writeFile("present.frag", goodFragment);
    struct Case {
        char const* vertex;
        char const* fragment;
    };
    Case const cases[] = {
        { "missing.vert", "present.frag" },
        { "present.vert", "missing.frag" },
        { "missing.vert", "missing.frag" },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertex << " + " << c.fragment);
        // The names that exist beforehand: failing to open a file must add no shader and no
        // program.
        std::vector<unsigned int> const before = testsupport::shaderAndProgramNames();
        unsigned int program = 0;
        std::string const errors = errorsOf([&] { program = LoadShader(c.vertex, c.fragment); });
        EXPECT_EQ(program, 0u);
        // Both paths are named, whichever one is missing.
        EXPECT_EQ(errors, std::string("Error opening shader files: ") + c.vertex + " or " + c.fragment + "\n");
        EXPECT_EQ(testsupport::shaderAndProgramNames(), before);
    }
}

TEST_F(ShaderTest, CompileFailureIsReportedThenTheLinkFailureAndTheIdStillReturned)
{
    struct Case {
        char const* name;
        char const* vertex;
        char const* fragment;
        char const* firstMessage;
    };
    Case const cases[] = {
        { "vertex", brokenVertex, goodFragment, "Vertex shader compilation failed:\n" },
        { "fragment", goodVertex, brokenFragment, "Fragment shader compilation failed:\n" },
    };
    testsupport::TempWorkDir workDir;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        workDir.writeFile("test.vert", c.vertex);
        workDir.writeFile("test.frag", c.fragment);
        unsigned int program = 0;
        std::string const errors = errorsOf([&] { program = LoadShader("test.vert", "test.frag"); });

        // A stage that does not compile does not stop LoadShader: it still links and returns the
        // program, which then reports a failed link.
        EXPECT_NE(program, 0u);
        EXPECT_TRUE(glIsProgram(program));
        EXPECT_FALSE(linked(program));
        // rfind from position 0 tests whether errors begins with the first message.
        ASSERT_EQ(errors.rfind(c.firstMessage, 0), 0u) << errors;
        size_t const linkMessage = errors.find("\nShader linking failed:\n");
        ASSERT_NE(linkMessage, std::string::npos) << errors;
        EXPECT_EQ(errors.back(), '\n');
        // No compile message may come after the link message.
        EXPECT_EQ(errors.find("compilation failed", linkMessage), std::string::npos) << errors;
        // Only the one compile message: the other stage compiled.
        EXPECT_EQ(errors.find("compilation failed:\n", std::strlen(c.firstMessage)), std::string::npos) << errors;
        glDeleteProgram(program);
    }
}

// Every program the editor builds, made and let go as the editor does, a stage that
// does not compile included. Its shaders go with it: once it is built they are
// flagged for deletion or gone, and once it is released nothing it made is left.
TEST_F(ShaderTest, EveryProgramTakesItsShadersWithItWhenReleased)
{
    testsupport::TempWorkDir workDir;
    workDir.copyShaders();
    workDir.writeFile("good.vert", goodVertex);
    workDir.writeFile("good.frag", goodFragment);
    workDir.writeFile("broken.vert", brokenVertex);
    workDir.writeFile("broken.frag", brokenFragment);
    struct Case {
        char const* name;
        unsigned int (*build)();
        void (*release)(unsigned int program);
    };
    // Plain programs are released with glDeleteProgram. The text program is released only through
    // gltTerminate, its own release path.
    auto const deleteProgram = [](unsigned int program) { glDeleteProgram(program); };
    Case const cases[] = {
        { "linkProgram", [] {
             return linkProgram(compileShader(GL_VERTEX_SHADER, goodVertex), compileShader(GL_FRAGMENT_SHADER, goodFragment));
         }, deleteProgram },
        { "terrain", [] { return buildTerrainProgram(); }, deleteProgram },
        { "brush ring", [] { return LoadShader("shaders/circle_shader.vert", "shaders/circle_shader.frag"); }, deleteProgram },
        { "map tiles", [] { return LoadShader("shaders/2d_texture.vert", "shaders/2d_texture.frag"); }, deleteProgram },
        { "vertex file that does not compile", [] {
             // The expected compile and link errors are captured and dropped; only the program is
             // wanted.
             unsigned int program = 0;
             errorsOf([&] { program = LoadShader("broken.vert", "good.frag"); });
             return program;
         }, deleteProgram },
        { "fragment file that does not compile", [] {
             unsigned int program = 0;
             errorsOf([&] { program = LoadShader("good.vert", "broken.frag"); });
             return program;
         }, deleteProgram },
        { "overlay text", [] { return gltInit() ? _gltText2DShader : 0u; }, [](unsigned int) { gltTerminate(); } },
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned int> const before = testsupport::shaderAndProgramNames();
        // Created before build so that it can record the shaders build makes. An empty record
        // means they were made some other way than GLEW's glCreateShader, and the checks below
        // would then prove nothing.
        testsupport::ShaderObjectRecorder recorder;
        unsigned int const program = c.build();
        ASSERT_TRUE(glIsProgram(program));
        ASSERT_FALSE(recorder.shaders().empty()) << "its shaders were made without GLEW's glCreateShader";

        EXPECT_EQ(recorder.unflagged(), "") << "once it is built, its shaders must be deleted or flagged for deletion";
        c.release(program);
        EXPECT_EQ(recorder.left(), "") << "once it is released, nothing it made may be left";
        // Back to exactly the names that existed before the build.
        EXPECT_EQ(testsupport::shaderAndProgramNames(), before);
    }
}

TEST_F(ShaderTest, LongInfoLogIsCutTo511Characters)
{
    std::string source = "#version 330 core\nvoid main() {\n";
    // Forty undeclared names give forty compile errors, enough to make the log longer than 600
    // characters so that the cut at 511 shows.
    for (int i = 0; i < 40; ++i)
        source += "    float f" + std::to_string(i) + " = undeclaredName" + std::to_string(i) + ";\n";
    source += "    gl_Position = vec4(0.0);\n}\n";
    std::string const fullLog = shaderInfoLog(GL_VERTEX_SHADER, source.c_str());
    ASSERT_GT(fullLog.size(), 600u) << "the compiler must report enough to overflow the buffer";

    testsupport::TempWorkDir workDir;
    workDir.writeFile("long.vert", source);
    workDir.writeFile("good.frag", goodFragment);
    unsigned int program = 0;
    std::string const errors = errorsOf([&] { program = LoadShader("long.vert", "good.frag"); });

    std::string const expectedStart
        = "Vertex shader compilation failed:\n" + fullLog.substr(0, 511) + "\nShader linking failed:\n";
    EXPECT_EQ(errors.substr(0, expectedStart.size()), expectedStart);
    glDeleteProgram(program);
}

TEST_F(ShaderTest, ShaderFilesBuildSilentlyWithTheirInterface)
{
    struct Case {
        char const* vertex;
        char const* fragment;
        std::vector<char const*> uniforms;
    };
    Case const cases[] = {
        { "shaders/2d_texture.vert", "shaders/2d_texture.frag", { "uVP", "uModel", "uTexture" } },
        { "shaders/circle_shader.vert", "shaders/circle_shader.frag", { "model", "view", "projection", "color" } },
    };
    testsupport::TempWorkDir workDir;
    workDir.copyShaders();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.vertex);
        unsigned int program = 0;
        // No error text at all for the editor's shader files.
        EXPECT_EQ(errorsOf([&] { program = LoadShader(c.vertex, c.fragment); }), "");
        EXPECT_TRUE(linked(program));
        for (char const* name : c.uniforms) {
            SCOPED_TRACE(name);
            EXPECT_NE(glGetUniformLocation(program, name), -1);
        }
        glDeleteProgram(program);
    }
}

// The brush ring's program: points at location 0 placed by projection x view x model,
// drawn in "color".
TEST_F(ShaderTest, CircleProgramDrawsLinesInItsColourWhereTheMatricesPutThem)
{
    testsupport::TempWorkDir workDir;
    workDir.copyShaders();
    unsigned int const program = LoadShader("shaders/circle_shader.vert", "shaders/circle_shader.frag");
    ASSERT_TRUE(linked(program));

    // Two points, x from -1 to 1 at y 0: a horizontal line across the whole window.
    float const line[] = { -1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f };
    unsigned int vao = 0;
    unsigned int vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(line), line, GL_STATIC_DRAW);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
    glEnableVertexAttribArray(0);

    // model lifts the line by 1, view halves it, projection moves it up by 0.25:
    // y = 0.75 in clip space, window row 700. Any other order puts it elsewhere.
    glm::mat4 const model = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    glm::mat4 const view = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 0.5f, 1.0f));
    glm::mat4 const projection = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.25f, 0.0f));
    glDisable(GL_DEPTH_TEST);
    clearToBlack();
    glUseProgram(program);
    glUniformMatrix4fv(glGetUniformLocation(program, "model"), 1, GL_FALSE, glm::value_ptr(model));
    glUniformMatrix4fv(glGetUniformLocation(program, "view"), 1, GL_FALSE, glm::value_ptr(view));
    glUniformMatrix4fv(glGetUniformLocation(program, "projection"), 1, GL_FALSE, glm::value_ptr(projection));
    glUniform3f(glGetUniformLocation(program, "color"), 0.0f, 0.0f, 1.0f);
    glDrawArrays(GL_LINE_STRIP, 0, 2);

    glFinish();
    // Twenty rows, 690 to 709, in the centre column, to see where the line lands and that it is
    // one pixel thick.
    std::vector<unsigned char> const column = testsupport::readPixels(800, 690, 1, 20);
    int blueRows = 0;
    // Rows come bottom-up at four bytes each, so entry row is window row 690 + row.
    for (size_t row = 0; row < 20; ++row) {
        Rgba const p = { column[row * 4], column[row * 4 + 1], column[row * 4 + 2], column[row * 4 + 3] };
        if (p == blue)
            ++blueRows;
        else
            EXPECT_EQ(p, black) << "row " << 690 + row;
    }
    EXPECT_EQ(blueRows, 1);
    // Row 400 is clip y 0, where the line would sit with no transforms applied, so it must be
    // black there.
    EXPECT_EQ(pixelAt(800, 400), black);

    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteBuffers(1, &vbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}
