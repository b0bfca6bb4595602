// System queries: see Platform.h for what this stand-in covers.
#include "stage/platform/linux/Platform.h"

#include <cstdlib>

namespace stage {
namespace platform {

namespace {

// Empty means no override, so the environment decides.
std::string g_language;
DeviceIdiom g_idiom = DeviceIdiom::Unspecified;
float g_scale = 1.0f;
InterfaceOrientation g_orientation = InterfaceOrientation::LandscapeRight;

// The first variable that is set and not empty wins, in the order listed: LANGUAGE=pt_BR:en gives
// "pt_BR" whatever LANG holds.
std::string firstPreferredLocale() {
    if (!g_language.empty()) return g_language;
    // LANGUAGE is a colon-separated preference list; the others hold one locale.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            std::string locale(value);
            // Without a colon find() returns npos, and substr() then keeps the whole value.
            return locale.substr(0, locale.find(':'));
        }
    }
    return "en";
}

}  // namespace

std::string preferredLanguageCode() {
    std::string locale = firstPreferredLocale();
    std::string code = locale.substr(0, locale.find_first_of("-_.@"));
    // The cut comes first, so "C.UTF-8" is already "C" here and reads as English. A value that
    // starts with a separator leaves an empty code and does too.
    if (code.empty() || code == "C" || code == "POSIX") return "en";
    return code;
}

void setPreferredLanguage(const std::string& locale) {
    g_language = locale;
}

DeviceIdiom deviceIdiom() {
    return g_idiom;
}

void setDeviceIdiom(DeviceIdiom idiom) {
    g_idiom = idiom;
}

float screenScale() {
    return g_scale;
}

void setScreenScale(float scale) {
    // Zero, negative and NaN scales all fail the comparison and become 1.
    g_scale = scale > 0 ? scale : 1.0f;
}

InterfaceOrientation interfaceOrientation() {
    return g_orientation;
}

void setInterfaceOrientation(InterfaceOrientation orientation) {
    g_orientation = orientation;
}

}  // namespace platform
}  // namespace stage
