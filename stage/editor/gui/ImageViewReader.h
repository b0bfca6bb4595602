#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads an image view: its texture and its nine-slice size and insets.
class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
