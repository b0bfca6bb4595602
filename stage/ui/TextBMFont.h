#pragma once

#include "stage/foundation/ObjectFactory.h"
#include "stage/ui/Widget.h"

#include <string>

namespace stage {
class Label;
}

namespace stage::ui {

// Text in a bitmap font described by a font file. Text set before any font file is held
// (and reported by getString) without being shown until a font file is set. Sized like
// the other text widgets; flips and press states show nothing.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();
    // Autoreleased; null on failure.
    static TextBMFont* create(const std::string& text, const std::string& fontFile);
    // The object factory's creator.
    static Ref* createInstance();

    TextBMFont() = default;
    ~TextBMFont() override;

    std::string getDescription() const override { return "TextBMFont"; }

    // An empty name is ignored. A file that is not a bitmap font leaves an empty label.
    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    // The stored text, shown or not.
    const std::string& getString() const { return _stringValue; }
    int getStringLength() const;

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    static ObjectFactory::TInfo __Type;

protected:
    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

private:
    Label* _labelBMFontRenderer = nullptr;
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

}  // namespace stage::ui
