#pragma once
// Stand-in for the phone's alert views: a desktop run shows none. Alerts are recorded
// (tag, title, message, buttons, delegate) and pressButton presses a button of the
// latest one, as a player would; the game's own dialogs are drawn by its scripts.
#include <functional>
#include <string>
#include <vector>

namespace stage {

struct PlatformAlert {
    int tag = 0;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;
    // Called with (tag, button index) when a button is pressed; may be empty.
    std::function<void(int tag, long index)> delegate;
};

class PlatformAlerts {
public:
    static void show(PlatformAlert alert);
    // The alerts on screen, oldest first.
    static const std::vector<PlatformAlert>& shown();
    // Presses button `index` of the latest alert, which closes it; false when no alert
    // is shown or it has no such button.
    static bool pressButton(long index);
    static void clear();
};

}  // namespace stage
