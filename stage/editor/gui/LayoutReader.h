#pragma once

#include "stage/editor/gui/WidgetReader.h"

namespace editor {

// Reads a panel: clipping, background colour or gradient, background image, layout type.
class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    static stage::Ref* createInstance();

    void setPropsFromJsonDictionary(stage::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(stage::ui::Widget* widget, CsbLoader* loader, stExpCsbNode* node) override;

private:
    static stage::ObjectFactory::TInfo __Type;
};

// A page view has no keys beyond a panel's.
class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static stage::Ref* createInstance();

private:
    static stage::ObjectFactory::TInfo __Type;
};

}  // namespace editor
