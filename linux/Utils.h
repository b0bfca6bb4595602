#pragma once
// The script-reachable class "Utils" (through c_bridge.call): alerts, the bundle
// information, free memory and web pages. Stand-ins: alerts go to PlatformAlerts; the
// bundle information is "Info.plist" in the game folder; free memory comes from the
// kernel; web pages are recorded and, on a desktop, given to the system opener.
#include <string>
#include <vector>

namespace stage {

class Utils {
public:
    static const int kOptionalUpdateTag = 10000;
    static const int kForcedUpdateTag = 10001;

    // Adds the class and its methods to the class registry.
    static void registerClass();

    // "ok" when the address was taken, "fail" for an empty one or a failed opener.
    static std::string openWebpage(const std::string& url);
    // The bundle information's value under key as text; "" when missing or unreadable.
    static std::string metaData(const std::string& key);
    // Free memory in bytes, clamped to INT32_MAX; "0" when unknown.
    static std::string memorySize();
    static std::string updatePkg(const std::string& url);

    // The addresses opened so far (tests), and whether to hand them to the desktop's
    // opener (off in tests).
    static std::vector<std::string>& openedPages();
    static void setUseSystemOpener(bool use);
};

}  // namespace stage
