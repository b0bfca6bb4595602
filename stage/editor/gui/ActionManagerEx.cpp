/*
 * Keeps the animations of UI files in a map from bare file name to a list of ActionObject, and
 * plays them by file and action name. The two init methods build such a list, one from JSON and
 * one from a packed node tree, and hand it to insertActions() under the stripped name. The play
 * methods look the action up through getActionByName() and return what it found, null included.
 * The map holds references, so animations live at least until releaseActions() stops and drops
 * them, which destroyInstance() does before giving up its own reference.
 */
#include "stage/editor/gui/ActionManagerEx.h"

#include "stage/editor/data/CsbLoader.h"

namespace editor {

namespace {

ActionManagerEx* actionManagerExInstance = nullptr;

// Animations are keyed by the file's name without its folders.
std::string actionFileKey(const char* fileName) {
    // A null name becomes the empty key, since a std::string can't be built from null.
    const std::string name = fileName != nullptr ? fileName : "";
    const size_t slash = name.find_last_of('/');
    // "ui/menu/Main.json" gives "Main.json", so files of the same name in different folders share
    // one key.
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (actionManagerExInstance == nullptr) actionManagerExInstance = new ActionManagerEx();
    return actionManagerExInstance;
}

void ActionManagerEx::destroyInstance() {
    if (actionManagerExInstance == nullptr) return;
    // Released, not deleted: a script or the autorelease pool may still hold a reference.
    ActionManagerEx* manager = actionManagerExInstance;
    // Cleared before the stops, so existingInstance() already answers null while they run.
    actionManagerExInstance = nullptr;
    manager->releaseActions();
    manager->release();
}

ActionManagerEx* ActionManagerEx::existingInstance() { return actionManagerExInstance; }

ActionManagerEx::~ActionManagerEx() { _actionDic.clear(); }

void ActionManagerEx::insertActions(const std::string& key, const stage::Vector<ActionObject*>& actions) {
    // emplace keeps a list already there: the first reading of a name wins.
    _actionDic.emplace(key, actions);
}

void ActionManagerEx::initWithDictionary(const char* fileName, const rapidjson::Value& json, stage::Ref* root) {
    DictionaryHelper* dict = DictionaryHelper::getInstance();
    stage::Vector<ActionObject*> actions;
    const int count = dict->getArrayCount_json(json, "actionlist");
    for (int i = 0; i < count; ++i) {
        auto* action = new ActionObject();
        // Balances the new; the reference that lasts is the one pushBack takes.
        action->autorelease();
        action->initWithDictionary(dict->getDictionaryFromArray_json(json, "actionlist", i), root);
        actions.pushBack(action);
    }
    insertActions(actionFileKey(fileName), actions);
}

void ActionManagerEx::initWithBinary(const char* fileName, stage::Ref* root, CsbLoader* loader, stExpCsbNode* node) {
    stage::Vector<ActionObject*> actions;
    stExpCsbNode* children = node != nullptr ? node->GetChildArray(loader) : nullptr;
    stExpCsbNode* list = nullptr;
    // Without a node or an "actionlist" child the entries stay null, and an empty list is stored
    // under the file's key.
    for (int i = 0; children != nullptr && i < node->GetChildNum(); ++i) {
        if (std::string(children[i].GetName(loader)) == "actionlist") {
            list = &children[i];
            break;
        }
    }
    stExpCsbNode* entries = list != nullptr ? list->GetChildArray(loader) : nullptr;
    for (int i = 0; entries != nullptr && i < list->GetChildNum(); ++i) {
        auto* action = new ActionObject();
        action->autorelease();
        action->initWithBinary(loader, &entries[i], root);
        actions.pushBack(action);
    }
    insertActions(actionFileKey(fileName), actions);
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) {
    // The name is looked up as given, with no folders cut off, so callers pass "Main.json" and not
    // "ui/Main.json".
    const auto found = _actionDic.find(jsonName != nullptr ? jsonName : "");
    if (found == _actionDic.end()) return nullptr;
    const std::string name = actionName != nullptr ? actionName : "";
    for (ActionObject* action : found->second) {
        if (action->getName() == name) return action;
    }
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr) action->play();
    return action;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName, stage::CallFunc* func) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action != nullptr) action->play(func);
    return action;
}

void ActionManagerEx::releaseActions() {
    for (auto& entry : _actionDic) {
        // Dropping the references alone would leave the widgets moving, since they hold the
        // sequences they run.
        for (ActionObject* action : entry.second) action->stop();
    }
    _actionDic.clear();
}

}  // namespace editor
