#pragma once

// Shared by the control tests: a target that logs the control events it receives, a
// title node of a fixed size that answers as a label, and solid sprite frames.
#include "stage/extension/Control.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/text/LabelProtocol.h"
#include "scene/TestTexture.h"

#include <string>
#include <vector>

namespace stage::test {

using EventType = extension::Control::EventType;

// Logs "<name>:<event value>" into a shared list, and may run a step of its own first.
class EventRecorder : public Ref {
public:
    explicit EventRecorder(std::vector<std::string>* log, std::string name = "e") : _log(log), _name(std::move(name)) {}

    void onEvent(Ref*, EventType event) {
        _log->push_back(_name + ":" + std::to_string(static_cast<int>(event)));
        if (step) step();
    }
    void onOther(Ref*, EventType event) { _log->push_back(_name + "/other:" + std::to_string(static_cast<int>(event))); }

    std::function<void()> step;

private:
    std::vector<std::string>* _log;
    std::string _name;
};

inline std::string joined(const std::vector<std::string>& log) {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
}

// A title of a fixed size that answers as a label.
class FixedTitle : public Node, public LabelProtocol {
public:
    static FixedTitle* create(const Size& size, const std::string& text = "title") {
        auto* title = new FixedTitle();
        title->init();
        title->setContentSize(size);
        title->_text = text;
        title->autorelease();
        return title;
    }
    void setString(const std::string& text) override { _text = text; }
    const std::string& getString() const override { return _text; }

private:
    std::string _text;
};

// Registers a solid w x h frame under `name`; removeFrames forgets them again.
class SolidFrames {
public:
    ~SolidFrames() {
        for (const std::string& name : _names) SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
    }
    SpriteFrame* add(const std::string& name, int w, int h, Color4B color = Color4B(255, 255, 255, 255)) {
        SpriteFrame* frame = make(w, h, color);
        SpriteFrameCache::getInstance()->addSpriteFrame(frame, name);
        _names.push_back(name);
        return frame;
    }
    static SpriteFrame* make(int w, int h, Color4B color) {
        Texture2D* texture = makeTestTexture(w, h, [color](int, int) { return color; });
        return SpriteFrame::createWithTexture(texture, Rect(0, 0, static_cast<float>(w), static_cast<float>(h)));
    }

private:
    std::vector<std::string> _names;
};

}  // namespace stage::test
