#include "tests/support/ShaderObjects.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {

// The recorder alive, and the functions its stand-ins forward to.
ShaderObjectRecorder::Made* recording = nullptr;
// The saved real pointers are meaningful only while recording is non-null.
PFNGLCREATESHADERPROC realCreateShader = nullptr;
PFNGLCREATEPROGRAMPROC realCreateProgram = nullptr;
PFNGLSHADERSOURCEPROC realShaderSource = nullptr;

GLuint GLAPIENTRY recordCreateShader(GLenum type)
{
    GLuint const shader = realCreateShader(type);
    // Zero means creation failed; it is not recorded, so later queries never ask about name 0.
    if (shader != 0)
        recording->shaders.push_back({ shader, type });
    return shader;
}

GLuint GLAPIENTRY recordCreateProgram()
{
    GLuint const program = realCreateProgram();
    if (program != 0)
        recording->programs.push_back(program);
    return program;
}

// The type the recorder saw the shader made with; 0 for one made before it.
GLenum recordedType(GLuint shader)
{
    // A deleted name can come back: the latest record is the one that counts.
    for (auto made = recording->shaders.rbegin(); made != recording->shaders.rend(); ++made)
        if (made->name == shader)
            return made->type;
    return 0;
}

void GLAPIENTRY replaceShaderSource(GLuint shader, GLsizei count, GLchar const* const* strings, GLint const* lengths)
{
    // Replacement is off until replaceSource stores a source; when it applies, only the text
    // changes, passed as one NUL-terminated string with null lengths.
    if (recording->replacement && recordedType(shader) == recording->replacedType) {
        realShaderSource(shader, 1, &recording->replacement, nullptr);
        return;
    }
    realShaderSource(shader, count, strings, lengths);
}

std::string typeName(GLenum type)
{
    switch (type) {
    case GL_VERTEX_SHADER:
        return "vertex shader";
    case GL_FRAGMENT_SHADER:
        return "fragment shader";
    case GL_GEOMETRY_SHADER:
        return "geometry shader";
    // Any other stage, such as a compute or tessellation shader, is shown by its enum value in
    // hex.
    default: {
        std::ostringstream name;
        name << "shader of type 0x" << std::hex << type;
        return name.str();
    }
    }
}

bool flaggedForDeletion(GLuint shader)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_DELETE_STATUS, &status);
    return status == GL_TRUE;
}

// "vertex shader 7: attached to 6, not flagged for deletion"
std::string describeShader(ShaderObjectRecorder::Shader const& shader)
{
    std::ostringstream line;
    line << typeName(shader.type) << ' ' << shader.name << ": ";
    std::vector<GLuint> holders;
    // GL cannot say which programs hold a shader, so every live program is asked for its attached
    // shaders.
    for (GLuint const name : shaderAndProgramNames()) {
        if (!glIsProgram(name))
            continue;
        GLint count = 0;
        glGetProgramiv(name, GL_ATTACHED_SHADERS, &count);
        std::vector<GLuint> attached(static_cast<size_t>(count));
        // The query is skipped for a program with no shaders, where attached.data() may be null.
        if (count > 0)
            glGetAttachedShaders(name, count, nullptr, attached.data());
        for (GLuint const each : attached)
            if (each == shader.name)
                holders.push_back(name);
    }
    if (holders.empty()) {
        line << "attached to no program";
    } else {
        line << "attached to";
        for (GLuint const program : holders)
            line << ' ' << program;
    }
    line << (flaggedForDeletion(shader.name) ? ", flagged for deletion" : ", not flagged for deletion");
    return line.str();
}

// Each name once, as it was last made.
std::vector<ShaderObjectRecorder::Shader> latestShaders(std::vector<ShaderObjectRecorder::Shader> const& made)
{
    std::vector<ShaderObjectRecorder::Shader> latest;
    // Walking from the back means the first record kept for a name is its latest.
    for (auto each = made.rbegin(); each != made.rend(); ++each) {
        bool seen = false;
        for (auto const& kept : latest)
            seen = seen || kept.name == each->name;
        if (!seen)
            latest.push_back(*each);
    }
    return latest;
}

void addLine(std::string& lines, std::string const& line)
{
    if (!lines.empty())
        lines += '\n';
    lines += line;
}

// Names probed past the highest in use, should the driver hand out freed names again
// (Mesa counts them up, so the fresh name below is already past every name in use).
GLuint const namesProbedPastTheLast = 4096;

// A name no shader or program has now: one made and deleted at once, past the
// recorder when one is recording.
GLuint freshName()
{
    // While recording, the real function is called so this probe's shader is never recorded;
    // otherwise the GLEW pointer is already the real one.
    PFNGLCREATESHADERPROC const create = recording ? realCreateShader : __glewCreateShader;
    GLuint const name = create(GL_VERTEX_SHADER);
    // The shader is deleted while unattached, so its name is freed at once and names nothing.
    glDeleteShader(name);
    return name;
}

} // namespace

ShaderObjectRecorder::ShaderObjectRecorder()
{
    if (recording) {
        std::fprintf(stderr, "ShaderObjectRecorder: only one may record at a time\n");
        std::abort();
    }
    if (!__glewCreateShader || !__glewCreateProgram || !__glewShaderSource) {
        std::fprintf(stderr, "ShaderObjectRecorder: GLEW is not loaded; make the GL context first\n");
        std::abort();
    }
    recording = &made;
    realCreateShader = __glewCreateShader;
    realCreateProgram = __glewCreateProgram;
    realShaderSource = __glewShaderSource;
    __glewCreateShader = recordCreateShader;
    __glewCreateProgram = recordCreateProgram;
    __glewShaderSource = replaceShaderSource;
}

ShaderObjectRecorder::~ShaderObjectRecorder()
{
    __glewCreateShader = realCreateShader;
    __glewCreateProgram = realCreateProgram;
    __glewShaderSource = realShaderSource;
    // Only the pointers are restored; the records stay readable until the object goes.
    recording = nullptr;
}

void ShaderObjectRecorder::replaceSource(GLenum shaderType, char const* source)
{
    made.replacedType = shaderType;
    // Only the pointer is kept: source must outlive every glShaderSource call made while it
    // applies.
    made.replacement = source;
}

std::string ShaderObjectRecorder::left() const
{
    std::string lines;
    for (Shader const& shader : latestShaders(made.shaders))
        if (glIsShader(shader.name))
            addLine(lines, describeShader(shader));
    std::vector<GLuint> listed;
    for (GLuint const program : made.programs) {
        // A program name can be recorded twice if GL hands it out again after a delete; listed
        // keeps it to one line.
        if (!glIsProgram(program) || std::find(listed.begin(), listed.end(), program) != listed.end())
            continue;
        listed.push_back(program);
        GLint count = 0;
        glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
        addLine(lines, "program " + std::to_string(program) + ": " + std::to_string(count) + " shaders attached");
    }
    return lines;
}

std::string ShaderObjectRecorder::unflagged() const
{
    std::string lines;
    for (Shader const& shader : latestShaders(made.shaders))
        if (glIsShader(shader.name) && !flaggedForDeletion(shader.name))
            addLine(lines, describeShader(shader));
    return lines;
}

std::vector<GLuint> shaderAndProgramNames()
{
    std::vector<GLuint> names;
    GLuint const fresh = freshName();
    GLuint last = 0;
    // The bound is rechecked on each pass as last rises, e.g. fresh 20 and live names 3 and 9 give
    // max(20, 9 + 4096) = 4105; with no live name it is max(fresh, 4096).
    for (GLuint name = 1; name <= std::max(fresh, last + namesProbedPastTheLast); ++name) {
        if (glIsShader(name) || glIsProgram(name)) {
            names.push_back(name);
            last = name;
        }
    }
    return names;
}

} // namespace testsupport
