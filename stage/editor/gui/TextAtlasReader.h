#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a character-map label: the map file, cell size, first character and string.
class TextAtlasReader : public WidgetReader {
public:
    static TextAtlasReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
