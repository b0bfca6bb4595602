/*
 * Opens the movie libraries at run time and fills one table of function pointers from them. The
 * table is handed out only when it is complete, so a caller has a single null check to make and
 * can then use any entry.
 */
#include "stage/platform/linux/GStreamerLibrary.h"

#include "stage/foundation/Log.h"
#include "stage/platform/linux/LibrarySymbol.h"

#include <dlfcn.h>

namespace stage::gst {

namespace {

// The app sink's and the video library's handles reach the core and object libraries
// they depend on, so every name is looked up through one of them.
const Api* openGStreamer() {
    // RTLD_NOW resolves the library's own references here, so a broken installation fails at
    // opening and not in the middle of a movie.
    void* app = dlopen("libgstapp-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    // Tried only after the first library opened, so dlerror() below describes whichever of the two
    // failed.
    void* video = app != nullptr ? dlopen("libgstvideo-1.0.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (video == nullptr) {
        log("GStreamer: cannot open the movie libraries: %s", dlerror());
        return nullptr;
    }
    // Static because its address is returned and used long after this function ends.
    static Api api;
    void* handle = video;
    // The chain stops at the first lookup that fails, leaving later entries null; that is why a
    // partial table is never returned.
    const bool complete = lookupLibrarySymbol(app, "GStreamer", "gst_app_sink_try_pull_sample", api.app_sink_try_pull_sample)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_init_check", api.init_check)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_uri_is_valid", api.uri_is_valid)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_element_factory_make", api.element_factory_make)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_object_unref", api.object_unref)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_caps_new_simple", api.caps_new_simple)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_element_get_bus", api.element_get_bus)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_element_set_state", api.element_set_state)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_element_seek_simple", api.element_seek_simple)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_bus_pop", api.bus_pop)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_message_parse_error", api.message_parse_error)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_mini_object_unref", api.mini_object_unref)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_sample_get_buffer", api.sample_get_buffer)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_sample_get_caps", api.sample_get_caps)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_video_info_from_caps", api.video_info_from_caps)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_video_frame_map", api.video_frame_map)
        && lookupLibrarySymbol(handle, "GStreamer", "gst_video_frame_unmap", api.video_frame_unmap)
        && lookupLibrarySymbol(handle, "GStreamer", "g_error_free", api.error_free)
        && lookupLibrarySymbol(handle, "GStreamer", "g_object_set", api.object_set);
    // Kept open for the life of the process, as linked libraries would be.
    return complete ? &api : nullptr;
}

}  // namespace

const Api* open() {
    // The static is initialised once, even with several threads calling. A failure is remembered
    // too: later calls return null without trying or logging again.
    static const Api* const api = openGStreamer();
    return api;
}

}  // namespace stage::gst
