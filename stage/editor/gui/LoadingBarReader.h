#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a loading bar: its texture, nine-slice insets, direction and percent.
class LoadingBarReader : public WidgetReader {
public:
    static LoadingBarReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
