#include "engine/render/Gl.h"

#include <SDL2/SDL.h>

#include <stdexcept>
#include <string>

namespace engine::gl {

#define TAMBRELL_GL_DEFINE(ret, name, params, args) name##Fn name = nullptr;
TAMBRELL_GL_FUNCTIONS(TAMBRELL_GL_DEFINE)
#undef TAMBRELL_GL_DEFINE

namespace {
bool g_es = false;
}

void Load(bool es) {
    g_es = es;
#define TAMBRELL_GL_LOAD(ret, name, params, args)                                              \
    name = reinterpret_cast<name##Fn>(SDL_GL_GetProcAddress("gl" #name));                     \
    if (!name) throw std::runtime_error("the GL context has no gl" #name);
    TAMBRELL_GL_FUNCTIONS(TAMBRELL_GL_LOAD)
#undef TAMBRELL_GL_LOAD
}

bool IsEs() { return g_es; }

} // namespace engine::gl
