#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage {
class Label;
}

namespace stage::ui {

// Text drawn from a character-map image: cells of a fixed size holding consecutive
// character codes. Sized like the other text widgets; flips and press states show
// nothing.
class TextAtlas : public Widget {
public:
    static TextAtlas* create();
    // `startCharMap`: its first byte is the code of the first cell (0 when empty).
    // Autoreleased; null on failure.
    static TextAtlas* create(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                             int itemHeight, const std::string& startCharMap);
    // The object factory's creator.
    static Ref* createInstance();

    TextAtlas() = default;
    ~TextAtlas() override;

    std::string getDescription() const override { return "TextAtlas"; }

    // Item sizes in pixels of the image. A map that does not load leaves an empty label.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    // The label's text (not the stored value).
    const std::string& getString() const;
    int getStringLength() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

    // Public so that scripts can refit the label to the widget's size.
    void adaptRenderers() override;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

}  // namespace stage::ui
