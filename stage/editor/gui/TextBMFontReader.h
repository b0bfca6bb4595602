#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a bitmap-font label: its font file and string.
class TextBMFontReader : public WidgetReader {
public:
    static TextBMFontReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
