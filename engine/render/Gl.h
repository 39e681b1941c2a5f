#pragma once
// The GL entry points the renderer uses, loaded at run time from the context
// (the same set serves OpenGL ES 3.0 and desktop GL 3.3 core).

#include <SDL2/SDL_opengl.h>

namespace engine::gl {

/// Loads every entry point; throws std::runtime_error naming a missing one.
void Load(bool es);
bool IsEs();

#define TAMBRELL_GL_FUNCTIONS(X)                                                                   \
    X(const GLubyte*, GetString, (GLenum name), (name))                                            \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                      \
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                       \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                \
    X(void, Clear, (GLbitfield mask), (mask))                                                      \
    X(void, Enable, (GLenum cap), (cap))                                                           \
    X(void, Disable, (GLenum cap), (cap))                                                          \
    X(void, BlendFunc, (GLenum s, GLenum d), (s, d))                                               \
    X(GLuint, CreateShader, (GLenum type), (type))                                                 \
    X(void, ShaderSource, (GLuint s, GLsizei n, const GLchar* const* src, const GLint* len), (s, n, src, len)) \
    X(void, CompileShader, (GLuint s), (s))                                                        \
    X(void, GetShaderiv, (GLuint s, GLenum p, GLint* v), (s, p, v))                                \
    X(void, GetShaderInfoLog, (GLuint s, GLsizei n, GLsizei* l, GLchar* log), (s, n, l, log))      \
    X(GLuint, CreateProgram, (), ())                                                               \
    X(void, AttachShader, (GLuint p, GLuint s), (p, s))                                            \
    X(void, LinkProgram, (GLuint p), (p))                                                          \
    X(void, GetProgramiv, (GLuint p, GLenum e, GLint* v), (p, e, v))                               \
    X(void, GetProgramInfoLog, (GLuint p, GLsizei n, GLsizei* l, GLchar* log), (p, n, l, log))     \
    X(void, DeleteShader, (GLuint s), (s))                                                         \
    X(void, DeleteProgram, (GLuint p), (p))                                                        \
    X(void, UseProgram, (GLuint p), (p))                                                           \
    X(GLint, GetUniformLocation, (GLuint p, const GLchar* n), (p, n))                              \
    X(void, Uniform4f, (GLint l, GLfloat a, GLfloat b, GLfloat c, GLfloat d), (l, a, b, c, d))     \
    X(void, Uniform2f, (GLint l, GLfloat a, GLfloat b), (l, a, b))                                 \
    X(void, Uniform1f, (GLint l, GLfloat a), (l, a))                                               \
    X(void, Uniform1i, (GLint l, GLint a), (l, a))                                                 \
    X(void, GenVertexArrays, (GLsizei n, GLuint* a), (n, a))                                       \
    X(void, BindVertexArray, (GLuint a), (a))                                                      \
    X(void, DeleteVertexArrays, (GLsizei n, const GLuint* a), (n, a))                              \
    X(void, GenBuffers, (GLsizei n, GLuint* b), (n, b))                                            \
    X(void, BindBuffer, (GLenum t, GLuint b), (t, b))                                              \
    X(void, BufferData, (GLenum t, GLsizeiptr s, const void* d, GLenum u), (t, s, d, u))           \
    X(void, DeleteBuffers, (GLsizei n, const GLuint* b), (n, b))                                   \
    X(void, EnableVertexAttribArray, (GLuint i), (i))                                              \
    X(void, VertexAttribPointer, (GLuint i, GLint s, GLenum t, GLboolean n, GLsizei st, const void* p), (i, s, t, n, st, p)) \
    X(void, DrawArrays, (GLenum m, GLint f, GLsizei c), (m, f, c))                                 \
    X(void, ReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum f, GLenum t, void* p), (x, y, w, h, f, t, p)) \
    X(void, PixelStorei, (GLenum p, GLint v), (p, v))                                              \
    X(void, GenTextures, (GLsizei n, GLuint* t), (n, t))                                           \
    X(void, BindTexture, (GLenum target, GLuint t), (target, t))                                   \
    X(void, DeleteTextures, (GLsizei n, const GLuint* t), (n, t))                                  \
    X(void, ActiveTexture, (GLenum unit), (unit))                                                  \
    X(void, TexParameteri, (GLenum target, GLenum p, GLint v), (target, p, v))                     \
    X(void, TexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei w, GLsizei h, GLint border, GLenum f, GLenum t, const void* p), (target, level, internalFormat, w, h, border, f, t, p)) \
    X(void, GetIntegerv, (GLenum p, GLint* v), (p, v))                                             \
    X(void, Finish, (), ())                                                                        \
    X(GLenum, GetError, (), ())

#define TAMBRELL_GL_DECLARE(ret, name, params, args) \
    using name##Fn = ret(APIENTRY*) params;          \
    extern name##Fn name;
TAMBRELL_GL_FUNCTIONS(TAMBRELL_GL_DECLARE)
#undef TAMBRELL_GL_DECLARE

} // namespace engine::gl
