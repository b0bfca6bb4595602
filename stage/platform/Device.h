#pragma once

#include "stage/foundation/Data.h"
#include "stage/foundation/FontDefinition.h"

#include <cstdint>

namespace stage {

// Static device services: screen density, the accelerometer switch and system-font text
// rendered into pixels.
class Device {
public:
    // Low nibble: horizontal alignment (1 left, 2 right, 3 centre); high nibble: vertical
    // (1 top, 2 bottom, 3 centre).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Dots per inch, computed once.
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    // Seconds between readings.
    static void setAccelerometerInterval(float interval);

    // Premultiplied RGBA, width x height x 4 bytes, rows top first; sets width, height and
    // isPremultipliedAlpha (true). A null Data, with the outputs untouched, on failure.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& isPremultipliedAlpha);
    // The width and height in pixels of the image getTextureDataForText would give, found
    // without drawing it; false where it would give a null Data.
    static bool getTextSizeForText(const char* text, const FontDefinition& textDefinition, int& width, int& height);

private:
    Device() = delete;
};

}  // namespace stage
