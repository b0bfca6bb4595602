#pragma once

#include "stage/foundation/Vector.h"
#include "stage/ui/RichElement.h"
#include "stage/ui/Widget.h"

#include <string>
#include <vector>

namespace stage::ui {

// Lays out text runs, images and nodes in lines. With content adaptation on everything
// stands in one line and the widget takes its size from it; otherwise the custom size is
// the box: text wraps by characters (cut in proportion to the width, never inside a UTF-8
// character, at least one character on an empty line), line feeds start new lines and
// lines stack down from the top with the vertical space below each.
//
// The lines are rebuilt from scratch during the next visit after an element changes.
// An image that does not load, a text whose label cannot be made, a text with a font size
// that is not finite or lies outside 0..1024, and a node that already has a parent
// contribute nothing.
class RichText : public Widget {
public:
    // Autoreleased, or null.
    static RichText* create();

    RichText() = default;
    ~RichText() override;

    bool init() override;
    std::string getDescription() const override { return "RichText"; }

    // Retains the element; an index outside 0..count or a null element is refused (logged).
    void insertElement(RichElement* element, int index);
    // Retains the element; null is ignored.
    void pushBackElement(RichElement* element);
    // Releases the element at the index; an index outside 0..count-1 is refused (logged).
    void removeElement(int index);
    // Releases the first occurrence of the element.
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }

    // The gap in points below every line, used by the next layout something else causes.
    // A value that is not finite is ignored.
    void setVerticalSpace(float space);
    float getVerticalSpace() const { return _verticalSpace; }

    // Rebuilds the lines when an element changed since the last time.
    void formatText();
    // With content adaptation on, the content size; otherwise the width of the box and the
    // height of the lines (vertical space not included), after formatting.
    Size getRichTextSize();

    void setAnchorPoint(const Vec2& anchorPoint) override;
    Size getVirtualRendererSize() const override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    // A disabled rich text is not drawn at all.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The node holding every renderer of the laid-out lines.
    Node* getElementRenderersContainer() const { return _elementRenderersContainer; }

protected:
    void initRenderer() override;

private:
    void handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                            const Color3B& color, uint8_t opacity);
    void handleCustomRenderer(Node* renderer);
    void formarRenderers();
    void addNewLine();
    void pushToContainer(Node* renderer);
    bool currentLineIsEmpty() const;

    bool _formatTextDirty = true;
    Vector<RichElement*> _richElements;
    // One node list per line; filled only while a format runs.
    std::vector<Vector<Node*>> _elementRenders;
    float _leftSpaceWidth = 0;
    float _verticalSpace = 0;
    Node* _elementRenderersContainer = nullptr;
    Size _textSize;
};

}  // namespace stage::ui
