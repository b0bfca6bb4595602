#pragma once

#include <vector>

#include "stage/editor/gui/ActionFrame.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"
#include "stage/editor/data/DictionaryHelper.h"

namespace stage {
class Node;
class Sequence;
class Spawn;
namespace ui {
class Widget;
}
}  // namespace stage

namespace editor {

class CsbLoader;
struct stExpCsbNode;

// One widget's keyframes in an animation of a UI file, a track per kind. The widget is
// found by its action tag under the file's root and held weakly: once it is destroyed the
// node plays nothing and counts as done.
class ActionNode : public stage::Ref {
public:
    // Tracks in the order they are combined and jumped.
    enum Track { kTrackMove, kTrackScale, kTrackRotate, kTrackFade, kTrackTint, kTrackCount };

    ActionNode();
    ~ActionNode() override;

    virtual bool updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual void initWithDictionary(const rapidjson::Value& json, stage::Ref* root);
    virtual void initWithBinary(CsbLoader* loader, stExpCsbNode* node, stage::Ref* root);
    virtual bool isActionDoneOnce();
    virtual stage::Node* getActionNode();
    virtual stage::Spawn* refreshActionProperty();
    virtual void runAction();
    virtual void initActionNodeFromRoot(stage::Ref* root);
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame);

    // Stores the grid's seconds per frame and rebuilds the combined action.
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    // Appends a keyframe (retained) to the track of its kind.
    void insertFrame(ActionFrame* frame);
    const stage::Vector<ActionFrame*>& getTrack(Track track) const { return _frameArray[track]; }
    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;

private:
    void setObject(stage::ui::Widget* widget);

    float _unitTime = 0.1f;
    int _actionTag = 0;
    stage::Spawn* _actionSpawn = nullptr;
    stage::Sequence* _action = nullptr;
    stage::ui::Widget* _object = nullptr;
    stage::Vector<ActionFrame*> _frameArray[kTrackCount];
};

}  // namespace editor
