/*
 * Reads two GLSL files, compiles each into a shader object and links the pair into a program,
 * writing any compile or link log to standard error. compileShader and linkProgram are the two GL
 * steps on their own, so callers holding built-in source text can use them too. linkProgram
 * deletes the shaders it is given, so each shader id serves one link. The report helpers query the
 * status after their step and print nothing when it succeeded.
 */
#include "render/Shader.h"

#include <GL/glew.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// GL writes at most this many bytes of an info log, terminating NUL included.
int const infoLogSize = 512;

// Streams the file's whole buffer in one pass, line breaks included, so the text reaches GL
// exactly as stored.
std::string readWhole(std::ifstream& file)
{
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void reportCompileFailure(unsigned int shader, char const* message)
{
    int success = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &success);
    if (success)
        return;
    // A stack buffer of the size GL is told, so a longer log is cut short rather than overrun.
    char infoLog[infoLogSize];
    glGetShaderInfoLog(shader, infoLogSize, nullptr, infoLog);
    std::cerr << message << infoLog << std::endl;
}

void reportLinkFailure(unsigned int program)
{
    int success = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &success);
    if (success)
        return;
    char infoLog[infoLogSize];
    glGetProgramInfoLog(program, infoLogSize, nullptr, infoLog);
    std::cerr << "Shader linking failed:\n" << infoLog << std::endl;
}

} // namespace

unsigned int compileShader(unsigned int type, char const* source)
{
    unsigned int const shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

unsigned int linkProgram(unsigned int vertexShader, unsigned int fragmentShader)
{
    unsigned int const program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    // Deletion only flags the shaders; GL frees them once no program has them attached.
    glDeleteShader(vertexShader);
    glDeleteShader(fragmentShader);
    return program;
}

unsigned int LoadShader(char const* vertexPath, char const* fragmentPath)
{
    std::ifstream vertexFile(vertexPath);
    std::ifstream fragmentFile(fragmentPath);
    if (!vertexFile.is_open() || !fragmentFile.is_open()) {
        std::cerr << "Error opening shader files: " << vertexPath << " or " << fragmentPath << std::endl;
        return 0;
    }
    std::string const vertexCode = readWhole(vertexFile);
    std::string const fragmentCode = readWhole(fragmentFile);

    unsigned int const vertexShader = compileShader(GL_VERTEX_SHADER, vertexCode.c_str());
    // Each compile report runs before linkProgram, which deletes the shader objects it queries.
    reportCompileFailure(vertexShader, "Vertex shader compilation failed:\n");
    unsigned int const fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentCode.c_str());
    reportCompileFailure(fragmentShader, "Fragment shader compilation failed:\n");

    unsigned int const program = linkProgram(vertexShader, fragmentShader);
    reportLinkFailure(program);
    return program;
}
