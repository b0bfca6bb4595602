#pragma once

#include "stage/foundation/math/Geometry.h"
#include "stage/scene/Node.h"

#include <functional>
#include <string>

namespace stage {

// Called with the item when it is activated.
using ccMenuCallback = std::function<void(Ref*)>;

// A node a menu can hand a touch to: it can be enabled and selected (highlighted), and
// activating it calls its callback and then, for a script-driven item, sends the script
// event "clicked" ("selected" and "unselected" go the same way).
class MenuItem : public Node {
public:
    // The child tags and the action tag the item classes use.
    static constexpr int kCurrentItemTag = static_cast<int>(0xc0c05001);
    static constexpr int kZoomActionTag = static_cast<int>(0xc0c05002);

    // Enabled, with the callback (which may be empty); autoreleased.
    static MenuItem* create();
    static MenuItem* create(const ccMenuCallback& callback);

    MenuItem() = default;
    ~MenuItem() override;

    bool initWithCallback(const ccMenuCallback& callback);

    // ---- added virtual operations ----
    // Only while enabled: the callback, then the script event "clicked". The item stays
    // alive until both have run, even when the callback removes it.
    virtual void activate();
    // Highlights; sends "selected" to a script-driven item (enabled or not).
    virtual void selected();
    // Sends "unselected" to a script-driven item (enabled or not).
    virtual void unselected();
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isSelected() const { return _selected; }

    void setCallback(const ccMenuCallback& callback) { _callback = callback; }
    // The item's box in its parent's space (position less the anchor's share).
    Rect rect() const;

    // "<MenuItem | tag = %d>"
    std::string getDescription() const override;

protected:
    // Sends a menu script event with this item and `name` when the item is script-driven.
    void sendScriptEvent(const char* name);

    bool _selected = false;
    bool _enabled = false;
    ccMenuCallback _callback;
};

}  // namespace stage
