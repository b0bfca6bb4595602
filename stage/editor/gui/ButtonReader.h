#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a button: its three state textures, nine-slice insets and size, and its title.
class ButtonReader : public WidgetReader {
public:
    static ButtonReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
