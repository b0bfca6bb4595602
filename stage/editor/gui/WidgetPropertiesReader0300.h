#pragma once

#include "stage/editor/gui/WidgetPropertiesReader.h"

namespace editor {

// Reads the widget trees of UI files of 0.2.5.0 and later, JSON or packed: each widget is
// made by the object factory from its stored class name and set up by the property
// reader registered under that name followed by "Reader".
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    stage::ui::Widget* createWidget(const rapidjson::Value& document, const std::string& filePath,
                                    const std::string& fileName) override;
    stage::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& json) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, stage::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, stage::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    stage::ui::Widget* createWidgetFromBinary(CsbLoader* loader, stExpCsbNode* node,
                                              const std::string& fileName) override;
    stage::ui::Widget* widgetFromBinary(CsbLoader* loader, stExpCsbNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, stage::ui::Widget* widget, CsbLoader* loader,
                                        stExpCsbNode* node) override;
    virtual void setPropsForAllCustomWidgetFromBinary(const std::string& classType, stage::ui::Widget* widget,
                                                      CsbLoader* loader, stExpCsbNode* node);

    // Puts a child read from a file into its parent: pages of a page view, items of a
    // list view, children of other layouts; under any other widget the child's position
    // moves from the parent's anchor to its origin.
    static void placeChild(stage::ui::Widget* parent, stage::ui::Widget* child);

private:
    // The reader for a new widget of `className`, the custom step's class, and whether
    // the custom step runs; the widget is not null.
    WidgetReaderProtocol* readerFor(const std::string& className, stage::ui::Widget* widget, bool& custom);

    int _depth = 0;  // of the widget being read
};

}  // namespace editor
