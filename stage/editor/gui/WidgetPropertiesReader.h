#pragma once

#include <string>

#include <rapidjson/document.h>

#include "stage/foundation/Ref.h"

namespace stage::ui {
class Widget;
}

namespace editor {

class CsbLoader;
class WidgetReaderProtocol;
struct stExpCsbNode;

// Builds the widget tree of one UI file; made for one file and deleted after it. The
// concrete readers differ by the file generation they read.
class WidgetPropertiesReader : public stage::Ref {
public:
    ~WidgetPropertiesReader() override = default;

    virtual stage::ui::Widget* createWidget(const rapidjson::Value& document, const std::string& filePath,
                                            const std::string& fileName) = 0;
    virtual stage::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& json) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, stage::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType,
                                                              stage::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual stage::ui::Widget* createWidgetFromBinary(CsbLoader* loader, stExpCsbNode* node,
                                                      const std::string& fileName) = 0;
    virtual stage::ui::Widget* widgetFromBinary(CsbLoader* loader, stExpCsbNode* node) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, stage::ui::Widget* widget,
                                                CsbLoader* loader, stExpCsbNode* node) = 0;

    // Editor class names of older files to widget class names ("Panel" is "Layout").
    static std::string getGUIClassName(const std::string& name);
    // A new widget of the (mapped) class; null when the factory cannot make one.
    static stage::ui::Widget* createGUI(const std::string& name);
    // The mapped class name followed by "Reader".
    static std::string getWidgetReaderClassName(const std::string& name);
    // The reader of a widget's run-time class; "WidgetReader" for a plain widget.
    static std::string getWidgetReaderClassName(stage::ui::Widget* widget);
    static WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& name);
    static void setAnchorPointForWidget(stage::ui::Widget* widget, const rapidjson::Value& options);

protected:
    // The sheets, the design size, the root and its size: what both readers do with a
    // JSON file around its widget tree. Null when the tree gives no root.
    stage::ui::Widget* createWidgetFromJsonDocument(const rapidjson::Value& document, const std::string& filePath,
                                                    const std::string& fileName);

    std::string filePath;
};

}  // namespace editor
