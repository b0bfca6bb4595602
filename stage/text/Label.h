#pragma once

#include "stage/foundation/FontDefinition.h"
#include "stage/foundation/TextAlignment.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Mat4.h"
#include "stage/renderer/CustomCommand.h"
#include "stage/scene/SpriteBatchNode.h"
#include "stage/text/FontLetterDefinition.h"
#include "stage/text/LabelProtocol.h"
#include "stage/text/TTFConfig.h"

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace stage {

class EventListenerCustom;
class FontAtlas;
class Sprite;
class Texture2D;

enum class LabelKind : int { TRUETYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };
enum class TextEffect : int { PLAIN = 0, OUTLINED = 1, SHADOWED = 2, GLOWING = 3 };

// The text node. Shows a UTF-8 string from a TrueType font (through a shared font atlas,
// optionally as a distance field, with outline, glow or shadow), a bitmap font, a
// fixed-grid character map, or, without an atlas, as one sprite the system-font renderer
// draws. Atlas letters are quads in one sprite batch per atlas page (the label itself is
// page 0's batch), all drawn by one custom command. Setters only mark the label dirty;
// the layout is rebuilt once before the next visit, size query or getLetter.
class Label : public SpriteBatchNode, public LabelProtocol {
public:
    // One laid-out character; invalid letters (line feeds, missing glyphs) have a record
    // too. `position` is the top-left corner of the letter's cell, in points.
    struct LetterInfo {
        FontLetterDefinition definition;
        Vec2 position;
        Size size;
        int quadIndex = 0;
    };

    // Every creator returns an autoreleased label with anchor (0.5, 0.5), or null.
    static Label* create();
    // A TrueType label when `fontName` is an existing file, else a system-font label.
    static Label* create(const std::string& text, const std::string& fontName, float fontSize,
                         const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                         TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // `maxLineWidth` in points, 0 = no wrapping.
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // `imageOffset` in points: where the glyphs start in the font's page image.
    static Label* createWithBMFont(const std::string& bmfontFilePath, const std::string& text,
                                   TextHAlignment alignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    // Item sizes in the texture's points; `startCharMap` is the code of the first cell.
    // Null when the image cannot be loaded or does not hold one whole cell.
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    // From a character-map description (property list).
    static Label* createWithCharMap(const std::string& plistFile);

    Label(FontAtlas* atlas = nullptr, TextHAlignment hAlignment = TextHAlignment::LEFT,
          TextVAlignment vAlignment = TextVAlignment::TOP, bool useDistanceField = false, bool useA8Shader = false);
    ~Label() override;

    // ---- fonts: each returns false (the label reset to an empty system-font label) when
    // the font cannot be set up ----
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    virtual const TTFConfig& getTTFConfig() const { return _fontConfig; }
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    // A name or size that differs drops any atlas at the next update: the label then
    // draws with the system font.
    virtual void setSystemFontName(const std::string& systemFont);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }

    // ---- text ----
    // Text that is not valid UTF-8 is stored but the previous laid-out text stays.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _originalUTF8String; }
    // Length of the laid-out text in UTF-16 units, inserted line breaks included.
    int getStringLength() const { return static_cast<int>(_currentUTF16String.length()); }
    int getStringNumLines() const { return _currNumLines; }

    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }

    // Shadow offset in pixels; the blur radius is not used (shadows are sharp).
    virtual void enableShadow(const Color4B& shadowColor = Color4B::BLACK, const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    // Outline size in pixels; 0 changes only the effect colour.
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    // TrueType labels only (switches them to a distance-field atlas).
    virtual void enableGlow(const Color4B& glowColor);
    virtual void disableEffect();

    // ---- layout ----
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }

    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    // Ignored while a label width is set. Points; 0 = no wrapping.
    void setMaxLineWidth(unsigned int maxLineWidth);
    unsigned int getMaxLineWidth() const { return _maxLineWidth; }
    // Points; 0 = free. The width also becomes the maximum line width.
    void setWidth(unsigned int width) { setDimensions(width, _labelHeight); }
    unsigned int getWidth() const { return _labelWidth; }
    void setHeight(unsigned int height) { setDimensions(_labelWidth, height); }
    unsigned int getHeight() const { return _labelHeight; }
    void setDimensions(unsigned int width, unsigned int height);
    const Size& getDimensions() const { return _labelDimensions; }

    // Pixels. getLineHeight is 0 for a system-font label showing its sprite.
    void setLineHeight(float height);
    float getLineHeight() const;
    void setAdditionalKerning(float space);
    float getAdditionalKerning() const { return _additionalKerning; }

    void setClipMarginEnabled(bool clipEnabled) { _clipEnabled = clipEnabled; }
    bool isClipMarginEnabled() const { return _clipEnabled; }

    // Rebuilds the quads from the laid-out text (atlas labels) or the text sprite.
    virtual void updateContent();
    // A sprite that drives the letter's quad (a child of the label tagged with the
    // index), or null for system-font labels, missing letters and indices past the end.
    virtual Sprite* getLetter(int letterIndex);

    // The font definition is used as given from now on (shadow through enableShadow).
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    const FontDefinition& getFontDefinition() const { return _fontDefinition; }
    // Takes over the caller's atlas reference.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    virtual void alignText();
    virtual void updateShaderProgram();

    LabelKind getLabelKind() const { return _currentLabelType; }
    TextEffect getLabelEffectType() const { return _currLabelEffect; }
    const Color4B& getEffectColor() const { return _effectColor; }
    bool isShadowEnabled() const { return _shadowEnabled; }
    float getFontScale() const { return _fontScale; }
    int getLetterCount() const { return _limitShowCount; }
    const std::vector<LetterInfo>& getLettersInfo() const { return _lettersInfo; }
    // The system-font sprite (its text drawn now if it waits to be) and its shadow, or null.
    Sprite* getTextSprite() const;
    Sprite* getShadowNode() const { return _shadowNode; }

    // ---- Node overrides ----
    // "<Label | Tag = %d, Label = '%s'>"
    std::string getDescription() const override;
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;
    // Brings the layout up to date first.
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    using SpriteBatchNode::addChild;
    // Does nothing: the label's children are its own.
    void addChild(Node* child, int zOrder, int tag) override;
    void sortAllChildren() override {}
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void updateColor() override;
    void setBlendFunc(const BlendFunc& blendFunc) override;

protected:
    friend class LabelTextFormatter;

    void reset();
    void updateFont();
    void updateQuads();
    void computeStringNumLines();
    void computeHorizontalKernings(const std::u16string& text);
    void recordLetterInfo(const Vec2& point, const FontLetterDefinition& definition, int spriteIndex);
    void recordPlaceholderInfo(int spriteIndex);
    void createSpriteWithFontDefinition();
    // Draws the measured system-font text into its sprite, if it waits to be drawn.
    void createPendingTextSprite();
    void drawTextSprite(Renderer* renderer, uint32_t parentFlags);
    void drawShadowWithoutBlur();
    void onDraw(const Mat4& transform, bool transformUpdated);
    // The atlas reference goes back to the cache; the label forgets it.
    void releaseFontAtlas();
    // Takes over a character-map atlas reference; null resets the label.
    bool setCharMapAtlas(FontAtlas* atlas);
    // Content size of the layout as it stands (no update).
    const Size& layoutSize() const { return Node::getContentSize(); }

    std::string _bmFontPath;
    bool _isOpacityModifyRGB = false;
    bool _contentDirty = false;
    bool _fontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12;
    LabelKind _currentLabelType = LabelKind::SYSTEM_FONT;
    std::vector<SpriteBatchNode*> _batchNodes;  // not retained: the label and its children
    FontAtlas* _fontAtlas = nullptr;            // one reference, through FontAtlasCache
    // The atlas a purge took away, until the reset event (compared only, never used).
    const FontAtlas* _purgedAtlas = nullptr;
    std::vector<LetterInfo> _lettersInfo;
    TTFConfig _fontConfig;
    Sprite* _textSprite = nullptr;  // child
    // The system-font text is measured (the content size is set) but not drawn yet.
    bool _textSpritePending = false;
    FontDefinition _fontDefinition;
    bool _compatibleMode = false;
    Sprite* _reusedLetter = nullptr;  // retained, not a child
    Rect _reusedRect;
    int _limitShowCount = 0;
    float _additionalKerning = 0;
    float _commonLineHeight = 0;
    bool _lineBreakWithoutSpaces = false;
    std::vector<int> _horizontalKernings;  // one per UTF-16 unit of the laid-out text
    unsigned int _maxLineWidth = 0;
    Size _labelDimensions;
    unsigned int _labelWidth = 0;
    unsigned int _labelHeight = 0;
    TextHAlignment _hAlignment;
    TextVAlignment _vAlignment;
    int _currNumLines = -1;
    std::u16string _currentUTF16String;
    std::string _originalUTF8String;
    float _fontScale = 1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;
    TextEffect _currLabelEffect = TextEffect::PLAIN;
    Color4B _effectColor = Color4B::BLACK;
    Color4F _effectColorF = Color4F::BLACK;
    GLint _uniformEffectColor = -1;
    GLint _uniformTextColor = -1;
    CustomCommand _customCommand;
    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    int _shadowBlurRadius = 0;
    Mat4 _shadowTransform;
    Color3B _shadowColor = Color3B::BLACK;
    float _shadowOpacity = 0;
    Sprite* _shadowNode = nullptr;  // child
    int _outlineSize = 0;
    Color4B _textColor = Color4B::WHITE;
    Color4F _textColorF = Color4F::WHITE;
    bool _clipEnabled = false;
    bool _blendFuncDirty = false;
    bool _insideBounds = true;

    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;
};

}  // namespace stage
