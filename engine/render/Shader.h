#pragma once
// Builds a GL program from shader bodies written once for both dialects: the
// version line (GLSL ES 3.00 or GLSL 3.30 core) is put in front by context.

namespace engine::gl {

/// Needs the current context. Throws std::runtime_error with the compiler's
/// or linker's log when the program cannot be built.
unsigned BuildProgram(const char* vertexBody, const char* fragmentBody);

} // namespace engine::gl
