#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a check box: the textures of its box and cross in each state, and whether it is
// selected.
class CheckBoxReader : public WidgetReader {
public:
    static CheckBoxReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
