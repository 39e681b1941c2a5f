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
    X(void, Scissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                       \
    X(void, DepthFunc, (GLenum f), (f))                                                            \
    X(void, DepthMask, (GLboolean on), (on))                                                       \
    X(void, CullFace, (GLenum mode), (mode))                                                       \
    X(void, FrontFace, (GLenum mode), (mode))                                                      \
    X(void, BlendFuncSeparate, (GLenum sc, GLenum dc, GLenum sa, GLenum da), (sc, dc, sa, da))     \
    X(void, DrawElements, (GLenum m, GLsizei c, GLenum t, const void* i), (m, c, t, i))            \
    X(void, BufferSubData, (GLenum t, GLintptr o, GLsizeiptr s, const void* d), (t, o, s, d))      \
    X(void, UniformMatrix4fv, (GLint l, GLsizei n, GLboolean tr, const GLfloat* v), (l, n, tr, v)) \
    X(void, Uniform3f, (GLint l, GLfloat a, GLfloat b, GLfloat c), (l, a, b, c))                   \
    X(void, GenFramebuffers, (GLsizei n, GLuint* f), (n, f))                                       \
    X(void, BindFramebuffer, (GLenum t, GLuint f), (t, f))                                         \
    X(void, DeleteFramebuffers, (GLsizei n, const GLuint* f), (n, f))                              \
    X(void, FramebufferTexture2D, (GLenum t, GLenum a, GLenum tt, GLuint tex, GLint l), (t, a, tt, tex, l)) \
    X(GLenum, CheckFramebufferStatus, (GLenum t), (t))                                             \
    X(void, GenRenderbuffers, (GLsizei n, GLuint* r), (n, r))                                      \
    X(void, BindRenderbuffer, (GLenum t, GLuint r), (t, r))                                        \
    X(void, DeleteRenderbuffers, (GLsizei n, const GLuint* r), (n, r))                             \
    X(void, RenderbufferStorage, (GLenum t, GLenum f, GLsizei w, GLsizei h), (t, f, w, h))         \
    X(void, FramebufferRenderbuffer, (GLenum t, GLenum a, GLenum rt, GLuint r), (t, a, rt, r))     \
    X(GLboolean, IsEnabled, (GLenum cap), (cap))                                                   \
    X(void, BlitFramebuffer, (GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1, GLbitfield m, GLenum f), (sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, m, f)) \
    X(void, GetFramebufferAttachmentParameteriv, (GLenum t, GLenum a, GLenum p, GLint* v), (t, a, p, v)) \
    X(GLenum, GetError, (), ())

#define TAMBRELL_GL_DECLARE(ret, name, params, args) \
    using name##Fn = ret(APIENTRY*) params;          \
    extern name##Fn name;
TAMBRELL_GL_FUNCTIONS(TAMBRELL_GL_DECLARE)
#undef TAMBRELL_GL_DECLARE

} // namespace engine::gl
