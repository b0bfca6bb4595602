#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a text label: string, font (a file beside the UI file when there is one), size, area and alignments.
class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
