/*
 * Turns the keyframes of one widget into runnable actions, and can also put the widget straight
 * into its state at a given time. The init methods sort keyframes into tracks by kind and then
 * look up the widget. refreshActionProperty() chains each track into a sequence and joins the
 * sequences in a spawn, which playAction() wraps and runs on the widget. Keyframes, widget and
 * unit time must be in place before that build, so setUnitTime() is called after the init methods.
 * updateActionToTimeLine() works from the tracks directly and needs no built action.
 */
#include "stage/editor/gui/ActionNode.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "stage/actions/Sequence.h"
#include "stage/actions/Spawn.h"
#include "stage/editor/data/CsbLoader.h"
#include "stage/foundation/Utils.h"
#include "stage/ui/Helper.h"
#include "stage/ui/Widget.h"

namespace editor {

namespace {

// Any kind other than the four named here lands in the tint track.
ActionNode::Track trackOfFrame(const ActionFrame* frame) {
    switch (FrameType(frame->getFrameType())) {
        case FrameType::Move: return ActionNode::kTrackMove;
        case FrameType::Scale: return ActionNode::kTrackScale;
        case FrameType::Rotate: return ActionNode::kTrackRotate;
        case FrameType::Fade: return ActionNode::kTrackFade;
        default: return ActionNode::kTrackTint;
    }
}

// The easing and grid place every keyframe of one frame entry takes.
struct FrameEntryCommon {
    int index = 0;
    int easing = 0;
    std::vector<float> parameters;

    // Copies the common values as they are at the time of the call, so they must be read before a
    // keyframe is made. The result is autoreleased and lasts only if insertFrame() stores it.
    template <class F>
    F* make() const {
        auto* frame = new F();
        frame->setFrameIndex(index);
        frame->setEasingType(easing);
        frame->setEasingParameter(parameters);
        frame->autorelease();
        return frame;
    }
};

}  // namespace

ActionNode::ActionNode() = default;

ActionNode::~ActionNode() {
    // Takes the address of _object off the widget's list of weak holders; a widget that outlives
    // this node would otherwise write into freed memory.
    setObject(nullptr);
    if (_action != nullptr) _action->release();
    if (_actionSpawn != nullptr) _actionSpawn->release();
}

void ActionNode::setObject(stage::ui::Widget* widget) {
    // The old widget must forget this holder before the pointer is overwritten, because afterwards
    // there is no way to reach it.
    if (_object != nullptr) _object->removeWeakHolder(&_object);
    _object = widget;
    if (_object != nullptr) _object->addWeakHolder(&_object);
}

void ActionNode::insertFrame(ActionFrame* frame) {
    // Keyframes are appended and not sorted. The rest of the class takes the front as the earliest
    // and the back as the latest, so they must arrive in ascending frame order.
    if (frame != nullptr) _frameArray[trackOfFrame(frame)].pushBack(frame);
}

void ActionNode::initWithDictionary(const rapidjson::Value& json, stage::Ref* root) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    _actionTag = dict->getIntValue_json(json, "ActionTag");
    const int count = dict->getArrayCount_json(json, "actionframelist");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& entry = dict->getDictionaryFromArray_json(json, "actionframelist", i);
        FrameEntryCommon common;
        common.index = dict->getIntValue_json(entry, "frameid");
        common.easing = dict->getIntValue_json(entry, "tweenType");
        const int parameters = dict->getArrayCount_json(entry, "tweenParameter");
        for (int p = 0; p < parameters; ++p) {
            common.parameters.push_back(dict->getFloatValueFromArray_json(entry, "tweenParameter", p));
        }
        // One entry can give a keyframe to several tracks, all with the same index and easing. The
        // first key of each group decides: an entry with "positionx" makes a move keyframe, and
        // one without it makes none, even if "positiony" is there.
        if (dict->checkObjectExist_json(entry, "positionx")) {
            auto* frame = common.make<ActionMoveFrame>();
            frame->setPosition(stage::Vec2(dict->getFloatValue_json(entry, "positionx"),
                                           dict->getFloatValue_json(entry, "positiony")));
            insertFrame(frame);
        }
        if (dict->checkObjectExist_json(entry, "scalex")) {
            auto* frame = common.make<ActionScaleFrame>();
            frame->setScaleX(dict->getFloatValue_json(entry, "scalex"));
            frame->setScaleY(dict->getFloatValue_json(entry, "scaley"));
            insertFrame(frame);
        }
        if (dict->checkObjectExist_json(entry, "rotation")) {
            auto* frame = common.make<ActionRotationFrame>();
            frame->setRotation(dict->getFloatValue_json(entry, "rotation"));
            insertFrame(frame);
        }
        if (dict->checkObjectExist_json(entry, "opacity")) {
            auto* frame = common.make<ActionFadeFrame>();
            frame->setOpacity(dict->getIntValue_json(entry, "opacity"));
            insertFrame(frame);
        }
        if (dict->checkObjectExist_json(entry, "colorr")) {
            auto* frame = common.make<ActionTintFrame>();
            frame->setColor(stage::Color3B(uint8_t(dict->getIntValue_json(entry, "colorr")),
                                           uint8_t(dict->getIntValue_json(entry, "colorg")),
                                           uint8_t(dict->getIntValue_json(entry, "colorb"))));
            insertFrame(frame);
        }
    }
    // Comes after the action tag is read, since the widget is searched for by that tag.
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(CsbLoader* loader, stExpCsbNode* node, stage::Ref* root) {
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    stExpCsbNode* frameList = nullptr;
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        const std::string key = children[i].GetName(loader);
        if (key == "ActionTag") {
            _actionTag = std::atoi(children[i].GetValue(loader));
        } else if (key == "actionframelist") {
            frameList = &children[i];
        }
    }
    float positionX = 0;
    float scaleX = 0;
    stExpCsbNode* entries = frameList != nullptr ? frameList->GetChildArray(loader) : nullptr;
    for (int e = 0; entries != nullptr && e < frameList->GetChildNum(); ++e) {
        stExpCsbNode* entry = &entries[e];
        stExpCsbNode* fields = entry->GetChildArray(loader);
        FrameEntryCommon common;
        int colorG = 255;
        int colorB = 255;
        // Fields are handled in stored order and a keyframe is made as soon as the last key of its
        // group turns up. So "frameid", "tweenType" and "tweenParameter" must stand before the
        // values, "positionx" before "positiony", and "scalex" before "scaley".
        for (int f = 0; fields != nullptr && f < entry->GetChildNum(); ++f) {
            stExpCsbNode* field = &fields[f];
            const std::string key = field->GetName(loader);
            const char* value = field->GetValue(loader);
            if (key == "frameid") {
                common.index = std::atoi(value);
            } else if (key == "tweenType") {
                common.easing = std::atoi(value);
            } else if (key == "tweenParameter") {
                stExpCsbNode* items = field->GetChildArray(loader);
                for (int p = 0; items != nullptr && p < field->GetChildNum(); ++p) {
                    common.parameters.push_back(float(stage::utils::atof(items[p].GetValue(loader))));
                }
            } else if (key == "positionx") {
                positionX = float(stage::utils::atof(value));
            } else if (key == "positiony") {
                auto* frame = common.make<ActionMoveFrame>();
                frame->setPosition(stage::Vec2(positionX, float(stage::utils::atof(value))));
                insertFrame(frame);
            } else if (key == "scalex") {
                scaleX = float(stage::utils::atof(value));
            } else if (key == "scaley") {
                auto* frame = common.make<ActionScaleFrame>();
                frame->setScaleX(scaleX);
                frame->setScaleY(float(stage::utils::atof(value)));
                insertFrame(frame);
            } else if (key == "rotation") {
                auto* frame = common.make<ActionRotationFrame>();
                frame->setRotation(float(stage::utils::atof(value)));
                insertFrame(frame);
            } else if (key == "opacity") {
                auto* frame = common.make<ActionFadeFrame>();
                frame->setOpacity(std::atoi(value));
                insertFrame(frame);
            } else if (key == "colorb") {
                colorB = std::atoi(value);
            } else if (key == "colorg") {
                colorG = std::atoi(value);
            } else if (key == "colorr") {
                // The red channel completes the colour, so blue and green must have been read by
                // now. A channel not yet seen in this entry counts as 255.
                auto* frame = common.make<ActionTintFrame>();
                frame->setColor(stage::Color3B(uint8_t(std::atoi(value)), uint8_t(colorG), uint8_t(colorB)));
                insertFrame(frame);
            }
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(stage::Ref* root) {
    auto* widget = dynamic_cast<stage::ui::Widget*>(root);
    // A null root also ends here, as the cast of null is null. Without a widget the keyframes are
    // kept but nothing is built or played.
    if (widget == nullptr) return;
    stage::ui::Widget* found = stage::ui::Helper::seekActionWidgetByActionTag(widget, _actionTag);
    if (found != nullptr) setObject(found);
}

void ActionNode::setUnitTime(float time) {
    _unitTime = time;
    // Step lengths are fixed when the actions are built, so a new unit time needs a rebuild.
    refreshActionProperty();
}

// A track of n keyframes gives n - 1 steps, each leading to the later keyframe of a pair. With
// frames 0, 10 and 25 and a unit time of 0.1 the steps last 1.0 and 1.5 seconds. The first
// keyframe's own value is not part of any step, so it has to be set beforehand, as
// ActionObject::play() does through updateActionToTimeLine(0).
stage::Spawn* ActionNode::refreshActionProperty() {
    if (_object == nullptr) return nullptr;
    stage::Vector<stage::FiniteTimeAction*> tracks;
    for (const stage::Vector<ActionFrame*>& track : _frameArray) {
        // A single keyframe has nothing to move to; its value is set only by
        // updateActionToTimeLine().
        if (track.size() < 2) continue;
        stage::Vector<stage::FiniteTimeAction*> steps;
        for (ssize_t j = 1; j < track.size(); ++j) {
            ActionFrame* from = track.at(j - 1);
            ActionFrame* to = track.at(j);
            stage::ActionInterval* step = to->getAction(float(to->getFrameIndex() - from->getFrameIndex()) * _unitTime);
            if (step != nullptr) steps.pushBack(step);
        }
        if (steps.empty()) continue;
        stage::Sequence* sequence = stage::Sequence::create(steps);
        if (sequence != nullptr) tracks.pushBack(sequence);
    }
    // Each held action is released once: a running sequence holds its own reference to
    // the combined action it was made from.
    if (_action != nullptr) {
        _action->release();
        // With no sequence held, isActionDoneOnce() answers true until playAction() makes a new
        // one.
        _action = nullptr;
    }
    if (_actionSpawn != nullptr) {
        _actionSpawn->release();
        _actionSpawn = nullptr;
    }
    if (!tracks.empty()) {
        _actionSpawn = stage::Spawn::create(tracks);
        // create() returns an autoreleased object, and this one must last until a later
        // playAction().
        if (_actionSpawn != nullptr) _actionSpawn->retain();
    }
    return _actionSpawn;
}

void ActionNode::playAction() {
    if (_object == nullptr || _actionSpawn == nullptr) return;
    if (_action != nullptr) _action->release();
    // A fresh sequence is made for each run, and it is the handle that stopAction() and
    // isActionDoneOnce() use. The null ends the argument list.
    _action = stage::Sequence::create(_actionSpawn, nullptr);
    if (_action != nullptr) _action->retain();
    runAction();
}

void ActionNode::runAction() {
    if (_object != nullptr && _action != nullptr) _object->runAction(_action);
}

void ActionNode::stopAction() {
    if (_object != nullptr && _action != nullptr) _object->stopAction(_action);
}

bool ActionNode::isActionDoneOnce() {
    // A node with nothing to run must count as done, or ActionObject would wait for it forever and
    // never reach its callback or loop.
    if (_object == nullptr || _action == nullptr) return true;
    return _action->isDone();
}

stage::Node* ActionNode::getActionNode() { return _object; }

int ActionNode::getFirstFrameIndex() const {
    // Start value above the frame numbers expected, so that min() takes the first real one.
    int first = 99999;
    bool any = false;
    for (const stage::Vector<ActionFrame*>& track : _frameArray) {
        if (track.empty()) continue;
        any = true;
        first = std::min(first, track.front()->getFrameIndex());
    }
    // With no keyframes both this and getLastFrameIndex() give 0, so the node adds a length of 0
    // to the total time.
    return any ? first : 0;
}

int ActionNode::getLastFrameIndex() const {
    int last = -1;
    bool any = false;
    for (const stage::Vector<ActionFrame*>& track : _frameArray) {
        if (track.empty()) continue;
        any = true;
        last = std::max(last, track.back()->getFrameIndex());
    }
    return any ? last : 0;
}

bool ActionNode::updateActionToTimeLine(float time) {
    bool result = false;
    for (const stage::Vector<ActionFrame*>& track : _frameArray) {
        // Finds the first keyframe at or after the time. If the time is past the last keyframe,
        // the loop runs out and the track's property stays as it is.
        for (ssize_t j = 0; j < track.size(); ++j) {
            ActionFrame* frame = track.at(j);
            const float at = float(frame->getFrameIndex()) * _unitTime;
            if (at == time) {
                // Progress 1 of a one-second step is its end, so the widget takes the keyframe's
                // exact value.
                easingToFrame(1, 1, nullptr, frame);
                result = true;
                break;
            }
            if (at > time) {
                if (j == 0) {
                    // Before the first keyframe the widget already takes that keyframe's value,
                    // but the track reports false.
                    easingToFrame(1, 1, nullptr, frame);
                    result = false;
                } else {
                    ActionFrame* src = track.at(j - 1);
                    float duration = float(frame->getFrameIndex() - src->getFrameIndex()) * _unitTime;
                    // Keeps the division below from dividing by zero.
                    if (duration == 0) duration = 1;
                    // The earlier keyframe is applied in full first, so that the partial step
                    // after it starts from that state and not from wherever the widget was.
                    easingToFrame(duration, 1, nullptr, src);
                    // With frames 10 and 20, a unit time of 0.1 and a time of 1.3, the duration is
                    // 1.0 and the progress (1.3 - 1.0) / 1.0 = 0.3.
                    easingToFrame(duration, (time - float(src->getFrameIndex()) * _unitTime) / duration, src, frame);
                    result = true;
                }
                break;
            }
        }
    }
    return result;
}

// Despite its name, delayTime is the progress through the step from 0 to 1, not seconds. The
// action is started and updated by hand and never given to the widget to run, so it has its effect
// at once and nothing goes on afterwards.
void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame) {
    if (destFrame == nullptr) return;
    stage::ActionInterval* action = destFrame->getAction(duration, srcFrame);
    if (action == nullptr || _object == nullptr) return;
    action->startWithTarget(_object);
    action->update(delayTime);
}

}  // namespace editor
