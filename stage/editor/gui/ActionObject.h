#pragma once

#include <string>

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/gui/ActionNode.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

namespace stage {
class CallFunc;
class Scheduler;
}  // namespace stage

namespace editor {

// One named animation of a UI file: the keyframes of each widget it moves, played
// together; the director's scheduler watches for the end to call back or loop.
class ActionObject : public stage::Ref {
public:
    ActionObject();
    ~ActionObject() override;

    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Stores the seconds per frame and gives them to every node.
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    void setCurrentTime(float time) { _currentTime = time; }
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    void initWithDictionary(const rapidjson::Value& json, stage::Ref* root);
    void initWithBinary(CsbLoader* loader, stExpCsbNode* node, stage::Ref* root);
    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    const stage::Vector<ActionNode*>& getActionNodeList() const { return _actionNodeList; }

    void play();
    // As play(); `callFunc` (retained, null clears it) runs at the end of this and later runs.
    void play(stage::CallFunc* callFunc);
    void pause();
    void stop();
    // Puts every widget in its state at `time` seconds without running anything.
    void updateToFrameByTime(float time);
    void simulationActionUpdate(float dt);

private:
    void computeTotalTime();

    stage::Vector<ActionNode*> _actionNodeList;
    std::string _name;
    bool _loop = false;
    bool _paused = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0;
    stage::Scheduler* _scheduler = nullptr;
    stage::CallFunc* _callback = nullptr;
    float _totalTime = 0;
};

}  // namespace editor
