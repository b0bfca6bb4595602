/*
 * Runs a GStreamer pipeline that encodes raw RGBA frames pushed by the caller's thread, then
 * blocks until the file is finished or a minute has passed. Every outcome comes back as text, so
 * tests can print the reason for a failure.
 */
#pragma once

// Writes small Ogg/Theora movies for the player tests with GStreamer's base plug-ins:
// frames of one colour each, at a given rate.

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace stage::test {

using ClipColour = std::array<uint8_t, 3>;

// `colours` holds one colour per frame. Returns an error message, empty on success.
inline std::string writeMovieClip(const std::string& path, int width, int height, int framesPerSecond,
                                  const std::vector<ClipColour>& colours) {
    // Shared by all steps; each failing path frees it before returning, so it is null again
    // whenever a later call receives it.
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        std::string why = error ? error->message : "gst_init failed";
        if (error) g_error_free(error);
        return why;
    }
    const std::string description =
        "appsrc name=src format=time caps=video/x-raw,format=RGBA,width=" + std::to_string(width) +
        ",height=" + std::to_string(height) + ",framerate=" + std::to_string(framesPerSecond) +
        "/1 ! videoconvert ! theoraenc ! oggmux ! filesink name=out";
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    // The parser may return a pipeline and an error together, so both are checked and a partial
    // pipeline is released.
    if (pipeline == nullptr || error != nullptr) {
        std::string why = error ? error->message : "no pipeline";
        if (error) g_error_free(error);
        if (pipeline) gst_object_unref(pipeline);
        return why;
    }
    GstElement* out = gst_bin_get_by_name(GST_BIN(pipeline), "out");
    // Set as a property so that spaces or quotes in the path are not parsed as pipeline syntax.
    g_object_set(out, "location", path.c_str(), nullptr);
    gst_object_unref(out);
    GstElement* src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    gst_element_set_state(pipeline, GST_STATE_PLAYING);

    const size_t size = static_cast<size_t>(width) * height * 4;
    // Whole nanoseconds, so the rate must be above zero: 25 frames per second gives 40,000,000,
    // and frame 2 starts at 80 ms.
    const GstClockTime duration = GST_SECOND / static_cast<GstClockTime>(framesPerSecond);
    for (size_t i = 0; i < colours.size(); ++i) {
        GstBuffer* buffer = gst_buffer_new_allocate(nullptr, size, nullptr);
        GstMapInfo map;
        gst_buffer_map(buffer, &map, GST_MAP_WRITE);
        for (size_t p = 0; p < size; p += 4) {
            std::memcpy(map.data + p, colours[i].data(), 3);
            map.data[p + 3] = 255;
        }
        gst_buffer_unmap(buffer, &map);
        GST_BUFFER_PTS(buffer) = duration * i;
        GST_BUFFER_DURATION(buffer) = duration;
        gst_app_src_push_buffer(GST_APP_SRC(src), buffer);  // takes the buffer
    }
    // Lets the muxer finish the file; without it the wait below would run into its time limit.
    gst_app_src_end_of_stream(GST_APP_SRC(src));
    gst_object_unref(src);

    std::string result;
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                     static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (message == nullptr) {
        result = "the clip was not finished in time";
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        gst_message_parse_error(message, &error, nullptr);
        result = error ? error->message : "error";
        if (error) g_error_free(error);
    }
    if (message) gst_message_unref(message);
    gst_object_unref(bus);
    // Elements must be back in the NULL state before the last reference goes.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return result;
}

}  // namespace stage::test
