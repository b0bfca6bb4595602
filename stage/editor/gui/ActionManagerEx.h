#pragma once

#include <string>
#include <unordered_map>

#include "stage/editor/gui/ActionObject.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

namespace stage {
class CallFunc;
}

namespace editor {

// The animations of the UI files read so far, by file name without folders.
class ActionManagerEx : public stage::Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();
    // The singleton, or null when none is made (getInstance would make one).
    static ActionManagerEx* existingInstance();

    // The "actionlist" of a JSON UI file; a file name read before keeps its animations.
    void initWithDictionary(const char* fileName, const rapidjson::Value& json, stage::Ref* root);
    // The same from the "actionlist" child of a packed file's animation node.
    void initWithBinary(const char* fileName, stage::Ref* root, CsbLoader* loader, stExpCsbNode* node);
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, stage::CallFunc* func);
    // Stops every animation and forgets them all.
    void releaseActions();

private:
    ActionManagerEx() = default;
    ~ActionManagerEx() override;
    void insertActions(const std::string& key, const stage::Vector<ActionObject*>& actions);

    std::unordered_map<std::string, stage::Vector<ActionObject*>> _actionDic;
};

}  // namespace editor
