/*
 * Turns a list of elements into labels, sprites and supplied nodes and places them line by line
 * under one container node. Edits to the element list just set a dirty flag; the work waits for
 * formatText, which visit runs before drawing. It walks the elements in order and collects their
 * renderers per line in _elementRenders, while _leftSpaceWidth tracks the room left in the last
 * line. formarRenderers then measures the lines, positions the nodes and hands them to the
 * container. The two passes are needed because a line's height is known only once its last
 * renderer is in it.
 */
#include "stage/ui/RichText.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/Sprite.h"
#include "stage/text/Label.h"
#include "stage/ui/RichElementCustomNode.h"
#include "stage/ui/RichElementImage.h"
#include "stage/ui/RichElementText.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace stage::ui {

namespace {

constexpr float kMaxFontSize = 1024;

// Sizes that are not finite count as 0, so no NaN reaches a position.
float widthOf(const Node* node) {
    const float w = node->getContentSize().width;
    return std::isfinite(w) ? w : 0;
}

float heightOf(const Node* node) {
    const float h = node->getContentSize().height;
    return std::isfinite(h) ? h : 0;
}

// The bytes of `count` characters from character `start`. Stops before a character the
// string does not hold whole; a byte that cannot start a character ends the result empty.
std::string utf8_substr(const std::string& str, long start, long count) {
    if (count <= 0) return std::string();
    // Walks lead bytes only; the bytes that continue a character are skipped unchecked. For "aé"
    // (bytes 61 C3 A9) with start 0 and count 1, from becomes 0, the walk stops at index 1 with
    // pos 1, and the result is "a".
    size_t pos = 0;
    size_t from = std::string::npos;
    long index = 0;
    const size_t size = str.size();
    while (pos < size) {
        const auto lead = static_cast<unsigned char>(str[pos]);
        size_t length;
        if (lead < 0x80) length = 1;
        else if ((lead & 0xE0) == 0xC0) length = 2;
        else if ((lead & 0xF0) == 0xE0) length = 3;
        else if ((lead & 0xF8) == 0xF0) length = 4;
        else return std::string();
        // The last character is cut off by the end of the string: pos stays in front of it, so the
        // result ends with the character before.
        if (pos + length > size) break;
        if (index == start) from = pos;
        if (index == start + count) break;
        pos += length;
        ++index;
    }
    // The string has no character at index start.
    if (from == std::string::npos) return std::string();
    return str.substr(from, pos - from);
}

// Both ends count as usable: 0 and 1024 pass, NaN and the infinities do not.
bool usableFontSize(float size) { return std::isfinite(size) && size >= 0 && size <= kMaxFontSize; }

// A TrueType label when the font names an existing file, else a system-font label; null
// when it cannot be made.
Label* makeLabel(const std::string& text, const std::string& fontName, float fontSize) {
    if (FileUtils::getInstance()->isFileExist(fontName))
        return Label::createWithTTF(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT, TextVAlignment::TOP);
    return Label::createWithSystemFont(text, fontName, fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

}  // namespace

RichText* RichText::create() {
    auto* widget = new (std::nothrow) RichText();
    if (widget && widget->init()) {
        widget->autorelease();
        return widget;
    }
    // Also reached with a null widget when the allocation failed; deleting null does nothing.
    delete widget;
    return nullptr;
}

RichText::~RichText() { _richElements.clear(); }

bool RichText::init() { return Widget::init(); }

// Makes the container that every later format empties and refills. Until this has run the pointer
// is null, which is why the methods using the container test it first.
void RichText::initRenderer() {
    _elementRenderersContainer = Node::create();
    _elementRenderersContainer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_elementRenderersContainer, 0, -1);
}

// --- elements

void RichText::insertElement(RichElement* element, int index) {
    // An index equal to the count passes and appends.
    if (!element || index < 0 || index > static_cast<int>(_richElements.size())) {
        log("RichText: no element inserted at %d (%zd elements)", index, _richElements.size());
        return;
    }
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    if (!element) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || index >= static_cast<int>(_richElements.size())) {
        log("RichText: no element removed at %d (%zd elements)", index, _richElements.size());
        return;
    }
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    // An element that is not in the list gives a negative index and is passed over without a log
    // line, unlike a bad index in the other overload.
    const ssize_t index = _richElements.getIndex(element);
    if (index < 0) return;
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::setVerticalSpace(float space) {
    if (std::isfinite(space)) _verticalSpace = space;
}

// --- lines

void RichText::addNewLine() {
    // The room is measured from the custom size, not the content size, and starts full for the new
    // line. Callers subtract the widths themselves; pushToContainer does no accounting.
    _leftSpaceWidth = _customSize.width;
    _elementRenders.emplace_back();
}

void RichText::pushToContainer(Node* renderer) {
    if (_elementRenders.empty()) return;
    _elementRenders.back().pushBack(renderer);
}

bool RichText::currentLineIsEmpty() const { return _elementRenders.empty() || _elementRenders.back().empty(); }

void RichText::formatText() {
    if (!_elementRenderersContainer) return;
    if (!_formatTextDirty) return;
    // This has to come before the elements are walked: a custom node placed by the last format is
    // still a child of the container, and the parent check below would leave it out.
    _elementRenderersContainer->removeAllChildren();
    _elementRenders.clear();
    // Opens the first line even when there are no elements, so formarRenderers can take the front
    // line without a test.
    addNewLine();
    for (RichElement* element : _richElements) {
        Node* renderer = nullptr;
        switch (element->getType()) {
            case RichElement::Type::TEXT: {
                auto* text = static_cast<RichElementText*>(element);
                if (!usableFontSize(text->getFontSize())) {
                    log("RichText: a text element with font size %g is left out", text->getFontSize());
                    break;
                }
                if (!_ignoreSize) {
                    handleTextRenderer(text->getText(), text->getFontName(), text->getFontSize(), text->getColor(),
                                       text->getOpacity());
                    break;
                }
                // While adapting, the whole text goes into one label, line feeds included; nothing
                // is measured or cut.
                renderer = makeLabel(text->getText(), text->getFontName(), text->getFontSize());
                break;
            }
            case RichElement::Type::IMAGE:
                renderer = Sprite::create(static_cast<RichElementImage*>(element)->getFilePath());
                // In a box, handleCustomRenderer places the image, and the pointer is cleared so
                // that the shared code below does not push it a second time. Images and custom
                // nodes placed this way keep their own colour and opacity.
                if (renderer && !_ignoreSize) {
                    handleCustomRenderer(renderer);
                    renderer = nullptr;
                }
                break;
            case RichElement::Type::CUSTOM:
                renderer = static_cast<RichElementCustomNode*>(element)->getCustomNode();
                if (renderer && renderer->getParent()) {
                    log("RichText: a custom node that already has a parent is left out");
                    renderer = nullptr;
                }
                if (renderer && !_ignoreSize) {
                    handleCustomRenderer(renderer);
                    renderer = nullptr;
                }
                break;
        }
        // One line while adapting: each renderer takes the element's colour and opacity.
        if (renderer) {
            renderer->setColor(element->getColor());
            renderer->setOpacity(element->getOpacity());
            pushToContainer(renderer);
        }
    }
    formarRenderers();
    _formatTextDirty = false;
}

void RichText::handleTextRenderer(const std::string& text, const std::string& fontName, float fontSize,
                                  const Color3B& color, uint8_t opacity) {
    auto place = [&](Label* label) {
        label->setColor(color);
        label->setOpacity(opacity);
        pushToContainer(label);
    };
    // A loop rather than recursion: a narrow box gives one pass per line.
    std::string remaining = text;
    for (;;) {
        // Each pass takes the text up to the next line feed as part and wraps it; rest is what
        // follows the feed.
        const size_t feed = remaining.find('\n');
        std::string part = feed == std::string::npos ? remaining : remaining.substr(0, feed);
        const std::string rest = feed == std::string::npos ? std::string() : remaining.substr(feed + 1);

        while (!part.empty()) {
            Label* label = makeLabel(part, fontName, fontSize);
            if (!label) break;
            const float width = widthOf(label);
            // The width is taken off before it is known whether the label fits. A negative result
            // is the amount by which it sticks out, which the cut below works from; addNewLine
            // resets it afterwards.
            _leftSpaceWidth -= width;
            if (_leftSpaceWidth >= 0) {
                place(label);
                break;
            }
            const long count = StringUtils::getCharacterCountInUTF8String(part);
            if (count <= 0) {
                // Not valid UTF-8: never cut, the part stands whole.
                place(label);
                break;
            }
            // Estimates the characters that fit, as if all were equally wide. With 100 left and a
            // label 200 wide holding 10 characters, the room becomes -100, overstep is 0.5 and fit
            // is 5, so 5 characters stay and 5 wrap.
            const float overstep = -_leftSpaceWidth / width;
            const float fit = (1 - overstep) * static_cast<float>(count);
            // If the line was already overfull, fit is negative, and a label of width 0 then makes
            // it infinite. Both give a cut of 0, and the whole part moves to the next line.
            long cut = std::isfinite(fit) && fit > 0 ? static_cast<long>(std::min(fit, static_cast<float>(count))) : 0;
            // Not even one character fits an empty line (a box 0 wide): take one anyway,
            // so that the text ends.
            if (cut == 0 && currentLineIsEmpty()) cut = 1;
            const std::string head = utf8_substr(part, 0, cut);
            if (!head.empty()) {
                if (Label* label = makeLabel(head, fontName, fontSize)) place(label);
            }
            addNewLine();
            // Every byte after the head goes on to the next line.
            part.erase(0, head.size());
        }

        if (feed == std::string::npos) return;
        // Runs for a feed at the very end too, so "a\\n" leaves an open empty line on which the
        // next element starts.
        addNewLine();
        // For "a\\n\\nb" the second line receives a single space, which gives it the height of the
        // font. Its width is not deducted, since the next pass closes this line straight away.
        if (!rest.empty() && rest[0] == '\n') {
            // The empty line that follows gets a height.
            if (Label* blank = Label::createWithSystemFont(" ", fontName, fontSize)) pushToContainer(blank);
        }
        if (rest.empty()) return;
        remaining = rest;
    }
}

void RichText::handleCustomRenderer(Node* renderer) {
    // With 30 left in a box 100 wide, a node 50 wide gives -20, moves to a new line and leaves 50
    // there. A node wider than the box leaves the room negative, so whatever follows it wraps at
    // once.
    const float width = widthOf(renderer);
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0) {
        addNewLine();
        pushToContainer(renderer);
        _leftSpaceWidth -= width;
    } else {
        pushToContainer(renderer);
    }
}

void RichText::formarRenderers() {
    if (!_elementRenderersContainer) return;
    if (_ignoreSize) {
        float width = 0;
        float height = 0;
        // Adapting never opens a second line, so the front one holds everything. The nodes stand
        // side by side on y 0, and the tallest sets the height.
        for (Node* node : _elementRenders.front()) {
            node->setAnchorPoint(Vec2::ZERO);
            node->setPosition(width, 0);
            _elementRenderersContainer->addChild(node, 1);
            width += widthOf(node);
            height = std::max(height, heightOf(node));
        }
        _elementRenderersContainer->setContentSize(Size(width, height));
    } else {
        std::vector<float> lineHeights;
        float total = 0;
        for (const Vector<Node*>& line : _elementRenders) {
            float height = 0;
            for (Node* node : line) height = std::max(height, heightOf(node));
            lineHeights.push_back(height);
            total += height;
        }
        float y = _customSize.height;
        for (size_t i = 0; i < _elementRenders.size(); ++i) {
            y -= lineHeights[i] + _verticalSpace;
            float x = 0;
            for (Node* node : _elementRenders[i]) {
                node->setAnchorPoint(Vec2::ZERO);
                node->setPosition(x, y);
                _elementRenderersContainer->addChild(node, 1);
                x += widthOf(node);
            }
        }
        _elementRenderersContainer->setContentSize(_contentSize);
        _textSize = Size(_contentSize.width, total);
    }
    // The nodes are children of the container by now, so the line lists are no longer needed.
    _elementRenders.clear();
    updateContentSizeWithTextureSize(_ignoreSize ? _elementRenderersContainer->getContentSize() : _customSize);
    // Uses the content size as it stands after the update above, so the two lines must keep this
    // order.
    _elementRenderersContainer->setPosition(_contentSize.width * 0.5f, _contentSize.height * 0.5f);
}

// --- widget

Size RichText::getRichTextSize() {
    // Does not format: after an element change this is still the size from the last layout, until
    // formatText or a visit runs.
    if (_ignoreSize) return _contentSize;
    formatText();
    return _textSize;
}

void RichText::setAnchorPoint(const Vec2& anchorPoint) {
    // Without a container the call is dropped whole, and the widget's own anchor stays as it was.
    if (!_elementRenderersContainer) return;
    Widget::setAnchorPoint(anchorPoint);
    if (_elementRenderersContainer) _elementRenderersContainer->setAnchorPoint(anchorPoint);
}

Size RichText::getVirtualRendererSize() const {
    return _elementRenderersContainer ? _elementRenderersContainer->getContentSize() : Size::ZERO;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize == ignore) return;
    // The two modes build different lines from the same elements, so a switch needs a full
    // rebuild; setting the current mode again costs nothing.
    _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

void RichText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // Returning before formatText means that changes made while disabled stay pending until the
    // first visit after enabling.
    if (!_enabled) return;
    formatText();
    Widget::visit(renderer, parentTransform, parentFlags);
}

}  // namespace stage::ui
