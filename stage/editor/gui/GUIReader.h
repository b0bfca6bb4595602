#pragma once

#include <map>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "stage/foundation/ObjectFactory.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/Geometry.h"

namespace stage::ui {
class Widget;
}

namespace editor {

// Called with a custom widget's class name, the widget and its parsed "customProperty".
using SEL_ParseEvent = void (stage::Ref::*)(const std::string&, stage::Ref*, const rapidjson::Value&);

// Entry point for UI layout files, JSON or packed: loads their sprite sheets, records
// their design size, and lets the property reader of the file's version build the
// widget tree. Main thread only.
class GUIReader : public stage::Ref {
public:
    static GUIReader* getInstance();
    static void destroyInstance();
    // The singleton, or null when none is made (getInstance would make one).
    static GUIReader* existingInstance();

    // An autoreleased root widget, or null (with a log line) when the file gives none.
    stage::ui::Widget* widgetFromJsonFile(const char* fileName);
    stage::ui::Widget* widgetFromBinaryFile(const char* fileName);

    // "a.b.c.d" as a*1000 + b*100 + c*10 + d; 0 for fewer than 7 characters.
    int getVersionInteger(const char* versionString);
    void storeFileDesignSize(const char* fileName, const stage::Size& size);
    void setFilePath(const std::string& path) { _filePath = path; }
    const std::string& getFilePath() const { return _filePath; }

    // Lets a custom widget class be read from UI files: registers its creator with the
    // object factory, and the object and callback that receive its "customProperty".
    void registerTypeAndCallBack(const std::string& classType, stage::ObjectFactory::Instance ins,
                                 stage::Ref* object, SEL_ParseEvent callBack);
    std::map<std::string, stage::Ref*> getParseObjectMap() const { return _parseObjects; }
    std::map<std::string, SEL_ParseEvent> getParseCallBackMap() const { return _parseSelectors; }

private:
    GUIReader();
    ~GUIReader() override = default;

    std::string _filePath;
    std::unordered_map<std::string, stage::Value> _fileDesignSizes;
    std::map<std::string, SEL_ParseEvent> _parseSelectors;
    std::map<std::string, stage::Ref*> _parseObjects;  // not retained
};

}  // namespace editor
