#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a slider: its bar, ball and progress textures, length and percent.
class SliderReader : public WidgetReader {
public:
    static SliderReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
