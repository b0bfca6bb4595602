#include "stage/platform/linux/SdlLibrary.h"

#include "stage/foundation/Log.h"

#include <dlfcn.h>

namespace stage::sdl {

namespace {

Api s_sdlApi;
enum class SdlState { Closed, Open, Missing } s_sdlState = SdlState::Closed;

template <typename F>
bool lookup(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (slot == nullptr) log("SDL: the window library has no %s", name);
    return slot != nullptr;
}

}  // namespace

bool open() {
    if (s_sdlState != SdlState::Closed) return s_sdlState == SdlState::Open;
    s_sdlState = SdlState::Missing;
    // Kept open for the life of the process, as a linked library would be.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        log("SDL: cannot open the window library: %s", dlerror());
        return false;
    }
    Api api;
    const bool complete = true
        && lookup(handle, "SDL_CreateWindow", api.CreateWindow)
        && lookup(handle, "SDL_DestroyWindow", api.DestroyWindow)
        && lookup(handle, "SDL_GL_CreateContext", api.GL_CreateContext)
        && lookup(handle, "SDL_GL_DeleteContext", api.GL_DeleteContext)
        && lookup(handle, "SDL_GL_GetCurrentContext", api.GL_GetCurrentContext)
        && lookup(handle, "SDL_GL_GetDrawableSize", api.GL_GetDrawableSize)
        && lookup(handle, "SDL_GL_MakeCurrent", api.GL_MakeCurrent)
        && lookup(handle, "SDL_GL_SetAttribute", api.GL_SetAttribute)
        && lookup(handle, "SDL_GL_SetSwapInterval", api.GL_SetSwapInterval)
        && lookup(handle, "SDL_GL_SwapWindow", api.GL_SwapWindow)
        && lookup(handle, "SDL_GetError", api.GetError)
        && lookup(handle, "SDL_GetWindowID", api.GetWindowID)
        && lookup(handle, "SDL_GetWindowSize", api.GetWindowSize)
        && lookup(handle, "SDL_InitSubSystem", api.InitSubSystem)
        && lookup(handle, "SDL_PollEvent", api.PollEvent)
        && lookup(handle, "SDL_Quit", api.Quit)
        && lookup(handle, "SDL_QuitSubSystem", api.QuitSubSystem)
        && lookup(handle, "SDL_SetHint", api.SetHint)
        && lookup(handle, "SDL_StartTextInput", api.StartTextInput)
        && lookup(handle, "SDL_StopTextInput", api.StopTextInput)
        && lookup(handle, "SDL_WasInit", api.WasInit);
    if (!complete) return false;
    s_sdlApi = api;
    s_sdlState = SdlState::Open;
    return true;
}

const Api& api() { return s_sdlApi; }

}  // namespace stage::sdl
