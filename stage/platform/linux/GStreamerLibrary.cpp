#include "stage/platform/linux/GStreamerLibrary.h"

#include "stage/foundation/Log.h"

#include <dlfcn.h>

namespace stage::gst {

namespace {

template <typename F>
bool lookupGst(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    if (slot == nullptr) log("GStreamer: the movie libraries have no %s", name);
    return slot != nullptr;
}

// The app sink's and the video library's handles reach the core and object libraries
// they depend on, so every name is looked up through one of them.
const Api* openGStreamer() {
    void* app = dlopen("libgstapp-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void* video = app != nullptr ? dlopen("libgstvideo-1.0.so.0", RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (video == nullptr) {
        log("GStreamer: cannot open the movie libraries: %s", dlerror());
        return nullptr;
    }
    static Api api;
    void* handle = video;
    const bool complete = lookupGst(app, "gst_app_sink_try_pull_sample", api.app_sink_try_pull_sample)
        && lookupGst(handle, "gst_init_check", api.init_check)
        && lookupGst(handle, "gst_uri_is_valid", api.uri_is_valid)
        && lookupGst(handle, "gst_element_factory_make", api.element_factory_make)
        && lookupGst(handle, "gst_object_unref", api.object_unref)
        && lookupGst(handle, "gst_caps_new_simple", api.caps_new_simple)
        && lookupGst(handle, "gst_element_get_bus", api.element_get_bus)
        && lookupGst(handle, "gst_element_set_state", api.element_set_state)
        && lookupGst(handle, "gst_element_seek_simple", api.element_seek_simple)
        && lookupGst(handle, "gst_bus_pop", api.bus_pop)
        && lookupGst(handle, "gst_message_parse_error", api.message_parse_error)
        && lookupGst(handle, "gst_mini_object_unref", api.mini_object_unref)
        && lookupGst(handle, "gst_sample_get_buffer", api.sample_get_buffer)
        && lookupGst(handle, "gst_sample_get_caps", api.sample_get_caps)
        && lookupGst(handle, "gst_video_info_from_caps", api.video_info_from_caps)
        && lookupGst(handle, "gst_video_frame_map", api.video_frame_map)
        && lookupGst(handle, "gst_video_frame_unmap", api.video_frame_unmap)
        && lookupGst(handle, "g_error_free", api.error_free)
        && lookupGst(handle, "g_object_set", api.object_set);
    // Kept open for the life of the process, as linked libraries would be.
    return complete ? &api : nullptr;
}

}  // namespace

const Api* open() {
    static const Api* const api = openGStreamer();
    return api;
}

}  // namespace stage::gst
