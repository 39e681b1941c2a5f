#include "engine/render/Shader.h"

#include "engine/render/Gl.h"

#include <stdexcept>
#include <string>

namespace engine::gl {
namespace {

unsigned Compile(unsigned type, const std::string& src) {
    unsigned s = CreateShader(type);
    const char* p = src.c_str();
    ShaderSource(s, 1, &p, nullptr);
    CompileShader(s);
    int ok = 0;
    GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        GetShaderInfoLog(s, sizeof log, nullptr, log);
        DeleteShader(s);
        throw std::runtime_error(std::string("shader does not compile: ") + log);
    }
    return s;
}

} // namespace

unsigned BuildProgram(const char* vertexBody, const char* fragmentBody) {
    // Full precision throughout: a software rasteriser emulates the half
    // floats a medium-precision shader asks for, at about five times the
    // cost of full ones, and every desktop GPU runs both the same.
    std::string header = IsEs() ? "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
                                : "#version 330 core\n";
    unsigned vs = Compile(GL_VERTEX_SHADER, header + vertexBody);
    unsigned fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, header + fragmentBody);
    } catch (...) {
        DeleteShader(vs);
        throw;
    }
    unsigned program = CreateProgram();
    AttachShader(program, vs);
    AttachShader(program, fs);
    LinkProgram(program);
    DeleteShader(vs);
    DeleteShader(fs);
    int ok = 0;
    GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        GetProgramInfoLog(program, sizeof log, nullptr, log);
        DeleteProgram(program);
        throw std::runtime_error(std::string("shader program does not link: ") + log);
    }
    return program;
}

} // namespace engine::gl
