#pragma once

// Builds a GL program from a vertex shader file and a fragment shader file.
// A compile or link failure is written to standard error with the GL info log
// (at most 511 characters of it) and the program id is returned all the same.
// When either file cannot be opened, both paths are written to standard error
// and 0 is returned without creating any GL object.
unsigned int LoadShader(char const* vertexPath, char const* fragmentPath);

// Creates a shader of the given type from one NUL-terminated text and compiles it;
// the compile status is the caller's to query.
unsigned int compileShader(unsigned int type, char const* source);

// Creates a program from a compiled vertex and fragment shader, links it and
// deletes both shaders, which stay attached to the program. The link status is
// the caller's to query.
unsigned int linkProgram(unsigned int vertexShader, unsigned int fragmentShader);
