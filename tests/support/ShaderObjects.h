#pragma once

#include <GL/glew.h>

#include <string>
#include <vector>

// Shader and program objects as the GL context holds them, for tests that check
// that building a program leaves none behind. GL has no query that lists them.
namespace testsupport {

// Records the shaders and programs made while it lives: GLEW's glCreateShader,
// glCreateProgram and glShaderSource pointers are swapped for ones that record
// and forward, and put back when it goes. One at a time; the shared GL context
// must be current.
class ShaderObjectRecorder {
public:
    struct Shader {
        GLuint name;
        GLenum type;
    };

    ShaderObjectRecorder();
    ~ShaderObjectRecorder();
    ShaderObjectRecorder(ShaderObjectRecorder const&) = delete;
    ShaderObjectRecorder& operator=(ShaderObjectRecorder const&) = delete;

    // From now on, a recorded shader of this type gets `source` in place of the
    // text its glShaderSource call passes: a way to make one stage of a built-in
    // program fail.
    void replaceSource(GLenum shaderType, char const* source);

    std::vector<Shader> const& shaders() const { return made.shaders; }
    std::vector<GLuint> const& programs() const { return made.programs; }

    // The recorded objects that still exist, a line each, e.g.
    // "vertex shader 7: attached to 6, not flagged for deletion"; empty when none.
    std::string left() const;

    // The recorded shaders that exist and are not flagged for deletion, in the
    // same form: once made, nothing would ever delete them.
    std::string unflagged() const;

    // What the stand-ins for GLEW's functions write to.
    struct Made {
        std::vector<Shader> shaders;
        std::vector<GLuint> programs;
        GLenum replacedType = 0;
        char const* replacement = nullptr;
    };

private:
    Made made;
};

// Every name from 1 up that is a shader or a program (they share names here),
// probed with glIsShader and glIsProgram up to past the next name GL would hand out.
// Two listings around an action differ by the objects it left or removed.
std::vector<GLuint> shaderAndProgramNames();

} // namespace testsupport
