#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads an editable text: placeholder, text, font, touch size, length limit and password mask.
class TextFieldReader : public WidgetReader {
public:
    static TextFieldReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
