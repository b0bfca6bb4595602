#pragma once

// Stand-in for the phone's system queries.
// Replaces: the user's preferred-languages setting, the device's idiom query, the main
//   screen's scale and the status bar's interface orientation.
// Supports: the language from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "C"
//   and "POSIX" read as English); an interface orientation and a screen scale that the host
//   sets (landscape with the home button on the right and scale 1 by default); overrides
//   of all of them for tests.
// Does not support: orientation changes from a sensor, per-display scales, idioms (a
//   desktop reports none).

#include <string>

namespace stage {
namespace platform {

enum class DeviceIdiom { Unspecified = -1, Phone = 0, Pad = 1 };

// The status bar orientations, numbered as the phone numbers them.
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,   // home button on the left
    LandscapeRight = 4,  // home button on the right
};

// The language-code component of the first preferred language ("zh" for zh-Hans,
// "pt" for pt_BR.UTF-8).
std::string preferredLanguageCode();
// Replaces the environment's answer; an empty string puts the environment back.
void setPreferredLanguage(const std::string& locale);

DeviceIdiom deviceIdiom();
void setDeviceIdiom(DeviceIdiom idiom);

// Pixels per point of the screen.
float screenScale();
void setScreenScale(float scale);

InterfaceOrientation interfaceOrientation();
void setInterfaceOrientation(InterfaceOrientation orientation);

}  // namespace platform
}  // namespace stage
