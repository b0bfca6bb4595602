#pragma once

#include "stage/editor/gui/WidgetPropertiesReader.h"
#include "stage/ui/Widget.h"

namespace editor {

// Reads the widget trees of JSON UI files older than 0.2.5.0: a fixed table of editor
// class names, each widget made by its own class and set up here key by key. There is no
// packed form of such files.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    stage::ui::Widget* createWidget(const rapidjson::Value& document, const std::string& filePath,
                                    const std::string& fileName) override;
    stage::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& json) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, stage::ui::Widget*,
                                                const rapidjson::Value&) override {}
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, stage::ui::Widget*,
                                                      const rapidjson::Value&) override {}
    stage::ui::Widget* createWidgetFromBinary(CsbLoader*, stExpCsbNode*, const std::string&) override {
        return nullptr;
    }
    stage::ui::Widget* widgetFromBinary(CsbLoader*, stExpCsbNode*) override { return nullptr; }
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, stage::ui::Widget*, CsbLoader*,
                                        stExpCsbNode*) override {}

    virtual void setPropsForWidgetFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options);

private:
    // An image name of the options: folder-prefixed as a file, or as stored when the
    // options use merged textures (sprite frames); empty when absent.
    std::string imageName(const rapidjson::Value& options, const char* key) const;
    static stage::ui::Widget::TextureResType imageType(const rapidjson::Value& options);

    int _depth = 0;  // of the widget being read
};

}  // namespace editor
