#pragma once

// The movie libraries, opened when the first movie is made rather than loaded with the
// program: few games play movies, and loading them (with the plugin and object system
// they bring) is a measurable part of every start-up.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

namespace stage::gst {

// The functions the movie player calls.
struct Api {
    decltype(&::gst_init_check) init_check = nullptr;
    decltype(&::gst_uri_is_valid) uri_is_valid = nullptr;
    decltype(&::gst_element_factory_make) element_factory_make = nullptr;
    decltype(&::gst_object_unref) object_unref = nullptr;
    decltype(&::gst_caps_new_simple) caps_new_simple = nullptr;
    decltype(&::gst_element_get_bus) element_get_bus = nullptr;
    decltype(&::gst_element_set_state) element_set_state = nullptr;
    decltype(&::gst_element_seek_simple) element_seek_simple = nullptr;
    decltype(&::gst_bus_pop) bus_pop = nullptr;
    decltype(&::gst_message_parse_error) message_parse_error = nullptr;
    decltype(&::gst_mini_object_unref) mini_object_unref = nullptr;
    decltype(&::gst_app_sink_try_pull_sample) app_sink_try_pull_sample = nullptr;
    decltype(&::gst_sample_get_buffer) sample_get_buffer = nullptr;
    decltype(&::gst_sample_get_caps) sample_get_caps = nullptr;
    decltype(&::gst_video_info_from_caps) video_info_from_caps = nullptr;
    decltype(&::gst_video_frame_map) video_frame_map = nullptr;
    decltype(&::gst_video_frame_unmap) video_frame_unmap = nullptr;
    decltype(&::g_error_free) error_free = nullptr;
    decltype(&::g_object_set) object_set = nullptr;
};

// Opens the libraries and looks up every function once; null (with a log line) when one
// of them is missing: no movie can play then.
const Api* open();

}  // namespace stage::gst
