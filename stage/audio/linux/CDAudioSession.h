#pragma once
// The audio session of this platform: no other program's audio is ever playing here, the
// device is never muted, and every category and activation is accepted.
#include <string>

namespace sound {

constexpr const char* kCDAudioSessionCategoryAmbient = "ambient";
constexpr const char* kCDAudioSessionCategorySoloAmbient = "soloAmbient";
constexpr const char* kCDAudioSessionCategoryPlayback = "playback";
constexpr const char* kCDAudioSessionCategoryPlayAndRecord = "playAndRecord";

class CDAudioSession {
public:
    static bool isOtherAudioPlaying() { return false; }
    static bool isDeviceMuted() { return false; }
    static bool setCategory(const std::string& category);
    static const std::string& category();
    static bool setActive(bool active);
    static bool active();
};

}  // namespace sound
