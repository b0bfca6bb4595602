/*
 * Loads SDL2 at run time and collects the functions the program uses in one table, so SDL is
 * needed only once open() is called. open() makes a single attempt per process and remembers how
 * it ended; api() hands out the shared table. Callers must see open() return true before they call
 * through the table, because it is filled only when every symbol was found.
 */
#include "stage/platform/linux/SdlLibrary.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/LibrarySymbol.h"

#include <dlfcn.h>

namespace stage::sdl {

namespace {

Api s_sdlApi;
// Closed means not tried yet; Missing covers both an absent library and one that lacks a symbol.
enum class SdlState { Closed, Open, Missing } s_sdlState = SdlState::Closed;

}  // namespace

bool open() {
    if (s_sdlState != SdlState::Closed) return s_sdlState == SdlState::Open;
    // Set before the attempt so that each failing return below leaves it in place; later calls
    // then return false without trying or logging again.
    s_sdlState = SdlState::Missing;
    // Kept open for the life of the process, as a linked library would be.
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        log("SDL: cannot open the window library: %s", dlerror());
        return false;
    }
    // Filled locally first: the chain stops at the first symbol that isn't found, and the shared
    // table is then left untouched.
    Api api;
    const bool complete = true
        && lookupLibrarySymbol(handle, "SDL", "SDL_CreateWindow", api.CreateWindow)
        && lookupLibrarySymbol(handle, "SDL", "SDL_DestroyWindow", api.DestroyWindow)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_CreateContext", api.GL_CreateContext)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_DeleteContext", api.GL_DeleteContext)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_GetCurrentContext", api.GL_GetCurrentContext)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_GetDrawableSize", api.GL_GetDrawableSize)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_MakeCurrent", api.GL_MakeCurrent)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_SetAttribute", api.GL_SetAttribute)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_SetSwapInterval", api.GL_SetSwapInterval)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GL_SwapWindow", api.GL_SwapWindow)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GetError", api.GetError)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GetWindowID", api.GetWindowID)
        && lookupLibrarySymbol(handle, "SDL", "SDL_GetWindowSize", api.GetWindowSize)
        && lookupLibrarySymbol(handle, "SDL", "SDL_InitSubSystem", api.InitSubSystem)
        && lookupLibrarySymbol(handle, "SDL", "SDL_PollEvent", api.PollEvent)
        && lookupLibrarySymbol(handle, "SDL", "SDL_Quit", api.Quit)
        && lookupLibrarySymbol(handle, "SDL", "SDL_QuitSubSystem", api.QuitSubSystem)
        && lookupLibrarySymbol(handle, "SDL", "SDL_SetHint", api.SetHint)
        && lookupLibrarySymbol(handle, "SDL", "SDL_StartTextInput", api.StartTextInput)
        && lookupLibrarySymbol(handle, "SDL", "SDL_StopTextInput", api.StopTextInput)
        && lookupLibrarySymbol(handle, "SDL", "SDL_WasInit", api.WasInit);
    if (!complete) return false;
    s_sdlApi = api;
    s_sdlState = SdlState::Open;
    return true;
}

// Refers to the one shared table, so a reference taken before open() sees the functions once it
// succeeds.
const Api& api() { return s_sdlApi; }

}  // namespace stage::sdl
