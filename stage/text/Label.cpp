/*
 * Draws a string either as one quad per letter from a font atlas, or as a single sprite whose
 * texture holds system-font text. Setters mostly store a value and mark the font or content dirty;
 * the work happens when the label is visited, measured or asked for a letter, first the font, then
 * the content. For atlas fonts the layout fills a table of letter records, from which the quads of
 * each page are built. The label is itself the batch of page 0, and child batches draw further
 * pages. The label holds one counted reference to its atlas, given back when the atlas changes or
 * goes.
 */
#include "stage/text/Label.h"

#include "stage/foundation/EventCustom.h"
#include "stage/foundation/EventListenerCustom.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Macros.h"
#include "stage/foundation/NumericCast.h"
#include "stage/foundation/StringUtils.h"
#include "stage/platform/FileUtils.h"
#include "stage/renderer/GLProgram.h"
#include "stage/renderer/GLProgramState.h"
#include "stage/renderer/GLStateCache.h"
#include "stage/renderer/Renderer.h"
#include "stage/renderer/TextTextureSize.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureAtlas.h"
#include "stage/scene/Director.h"
#include "stage/scene/EventDispatcher.h"
#include "stage/scene/Sprite.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/Font.h"
#include "stage/text/FontAtlasCache.h"
#include "stage/text/LabelTextFormatter.h"

#include <cmath>
#include <limits>
#include <new>

namespace stage {

namespace {

// A creator's box side as the whole number of points the label keeps: nothing (0) for a
// negative or not-a-number side, the largest whole number for one beyond it (a float
// outside the range of unsigned int has no conversion).
unsigned int boxSide(float side) {
    // Written as a negated comparison so that not-a-number, which fails every comparison, also
    // ends up as 0.
    if (!(side > 0)) return 0;
    // As a float the largest unsigned int rounds up to 4294967296, so any float below it converts
    // without leaving the range. A side of 100.7 becomes 100.
    constexpr float kLargest = static_cast<float>(std::numeric_limits<unsigned int>::max());
    return side >= kLargest ? std::numeric_limits<unsigned int>::max() : static_cast<unsigned int>(side);
}

// Page 0 of a label starts with room for this many letters.
constexpr ssize_t kFirstPageCapacity = 30;

float contentScaleFactor() { return Director::getInstance()->getContentScaleFactor(); }

// Common end of the creators. The new label carries the one reference it was built with: a failed
// setUp releases it, which destroys the label, and a successful one turns it into an autoreleased
// label. The caller gets null both when allocation and when set-up fails.
template <typename MakeFont>
Label* finishCreate(Label* label, MakeFont&& setUp) {
    if (label == nullptr) return nullptr;
    if (!setUp(label)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

// ---- creation ----

Label* Label::create() {
    auto* label = new (std::nothrow) Label();
    if (label) label->autorelease();
    return label;
}

// Chooses the kind of label by looking for a file: a fontName that exists as a file is loaded as
// TrueType, anything else is taken as the name of a system font.
Label* Label::create(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (FileUtils::getInstance()->isFileExist(fontName))
        return createWithTTF(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
    return createWithSystemFont(text, fontName, fontSize, dimensions, hAlignment, vAlignment);
}

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // The setters in here only store values and mark the label dirty, so their order costs nothing
    // and the text is measured once, later.
    return finishCreate(new (std::nothrow) Label(nullptr, hAlignment, vAlignment), [&](Label* label) {
        label->setSystemFontName(font);
        label->setSystemFontSize(fontSize);
        label->setDimensions(boxSide(dimensions.width), boxSide(dimensions.height));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return finishCreate(new (std::nothrow) Label(nullptr, hAlignment, vAlignment), [&](Label* label) {
        if (!FileUtils::getInstance()->isFileExist(fontFile)) return false;
        // DYNAMIC means the font renders no characters when the atlas is made; alignText asks the
        // atlas for those of the text at each layout. The size is a whole number here, so a
        // fraction in fontSize is lost.
        TTFConfig config(fontFile.c_str(), clampedCast<int>(fontSize), GlyphCollection::DYNAMIC);
        // A failed configuration has already put the label back to its system-font defaults, but
        // returning false makes finishCreate discard it, so the caller never sees that state.
        if (!label->setTTFConfig(config)) return false;
        label->setDimensions(boxSide(dimensions.width), boxSide(dimensions.height));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment alignment,
                            int maxLineWidth) {
    return finishCreate(new (std::nothrow) Label(nullptr, alignment), [&](Label* label) {
        if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath) || !label->setTTFConfig(ttfConfig))
            return false;
        // This takes effect because no box width has been set on the new label; setMaxLineWidth
        // ignores the call once there is one.
        label->setMaxLineWidth(static_cast<unsigned int>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontFilePath, const std::string& text, TextHAlignment alignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return finishCreate(new (std::nothrow) Label(nullptr, alignment), [&](Label* label) {
        if (!label->setBMFontFilePath(bmfontFilePath, imageOffset)) return false;
        label->setMaxLineWidth(static_cast<unsigned int>(maxLineWidth));
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    // The label comes back without text. The caller sets it afterwards, and the first layout
    // happens then.
    return finishCreate(new (std::nothrow) Label(), [&](Label* label) {
        return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return finishCreate(new (std::nothrow) Label(), [&](Label* label) {
        return label->setCharMap(texture, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return finishCreate(new (std::nothrow) Label(), [&](Label* label) { return label->setCharMap(plistFile); });
}

Label::Label(FontAtlas* atlas, TextHAlignment hAlignment, TextVAlignment vAlignment, bool useDistanceField,
             bool useA8Shader)
    : _fontAtlas(atlas),
      _hAlignment(hAlignment),
      _vAlignment(vAlignment),
      _useDistanceField(useDistanceField),
      _useA8Shader(useA8Shader) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    reset();

    // A purge of a multi-page atlas: drop it (and the pages' batches), then fetch the
    // rebuilt atlas for the same configuration.
    _purgeTextureListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
        // The event reaches every label that listens, so the atlas in the user data is compared
        // with this label's own. Labels on other atlases keep theirs.
        if (_fontAtlas == nullptr || _currentLabelType != LabelKind::TRUETYPE || event->getUserData() != _fontAtlas)
            return;
        // The extra page batches, the text sprite and the shadow are children held by plain
        // pointers. The pointers are cleared right after the removal so that none is left to a
        // destroyed node.
        SpriteBatchNode::removeAllChildrenWithCleanup(true);
        _textSprite = nullptr;
        _shadowNode = nullptr;
        _batchNodes.assign(1, this);
        // Kept only as an identity to match with the reset event. The reference is given back on
        // the next line, so this pointer must not be followed.
        _purgedAtlas = _fontAtlas;
        releaseFontAtlas();
    });
    _resetTextureListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
        if (_purgedAtlas == nullptr || _currentLabelType != LabelKind::TRUETYPE || event->getUserData() != _purgedAtlas)
            return;
        _purgedAtlas = nullptr;
        // A copy, because setTTFConfig takes its argument by reference and on failure calls
        // reset(), which overwrites _fontConfig while the argument would still refer to it.
        const TTFConfig config = _fontConfig;
        setTTFConfig(config);
    });
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_purgeTextureListener, this);
        _eventDispatcher->addEventListenerWithSceneGraphPriority(_resetTextureListener, this);
    }
}

Label::~Label() {
    releaseFontAtlas();
    STAGE_SAFE_RELEASE_NULL(_reusedLetter);
}

// Gives back the label's one reference. Clearing the pointer makes a second call do nothing, so
// reset, updateFont and the destructor can call it without checking first.
void Label::releaseFontAtlas() {
    if (_fontAtlas == nullptr) return;
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
}

// Returns the label to a plain system-font state: Helvetica at 12, white, no effect, no shadow, no
// atlas and no child nodes. The text, alignment, box and line width are left as they are. The
// constructor uses it for the starting state, and the font setters when an atlas cannot be had.
void Label::reset() {
    _fontConfig = TTFConfig();
    _fontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12;
    // Entry n of _batchNodes draws page n. Entry 0 is the label itself, which is why code that
    // removes page batches starts at index 1.
    _batchNodes.assign(1, this);
    releaseFontAtlas();
    _purgedAtlas = nullptr;
    _currentLabelType = LabelKind::SYSTEM_FONT;
    _currLabelEffect = TextEffect::PLAIN;
    _shadowBlurRadius = 0;

    SpriteBatchNode::removeAllChildrenWithCleanup(true);
    _textSprite = nullptr;
    _textSpritePending = false;
    _shadowNode = nullptr;
    STAGE_SAFE_RELEASE_NULL(_reusedLetter);

    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    setColor(Color3B::WHITE);
    _shadowEnabled = false;
    _clipEnabled = false;
    _blendFuncDirty = false;
}

// ---- fonts ----

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // The cache hands over a counted reference, which setFontAtlas takes on. On null the whole
    // label is reset, so a failed change of font also loses the font and effects it had before.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(ttfConfig);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _fontDirty = false;
    // Has to be set before setFontAtlas, which reads it: for a TrueType label it leaves the choice
    // of effect and shader to the code below.
    _currentLabelType = LabelKind::TRUETYPE;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    // An outline wins over distance fields. Both the stored configuration and the shader flags are
    // changed, so that later reads, such as the one in enableGlow, see an outline font without
    // distance fields.
    if (_fontConfig.outlineSize > 0) {
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = TextEffect::OUTLINED;
        updateShaderProgram();
    } else {
        _currLabelEffect = TextEffect::PLAIN;
        updateShaderProgram();
        if (_fontConfig.distanceFieldEnabled) {
            // Distance-field glyphs are rendered at one fixed size and the node is scaled to the
            // wanted one. A font half that size with a content scale factor of 2 gives 0.5 * 2 =
            // 1.
            _fontScale = (static_cast<float>(_fontConfig.fontSize) / FontAtlasCache::DistanceFieldFontSize) *
                         contentScaleFactor();
            // The base-class setter is called on purpose: Label::setScale would multiply by
            // _fontScale a second time. Any scale set on the label before is replaced.
            Node::setScale(_fontScale);
        }
    }
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    // Set before setFontAtlas so that it treats the label as a non-TrueType one, drops any effect
    // and picks the shader itself.
    _currentLabelType = LabelKind::BITMAP_FONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// Common end of the three setCharMap overloads. It takes over the reference the cache returned;
// null means the map could not be loaded, and the label falls back to the system-font defaults.
bool Label::setCharMapAtlas(FontAtlas* atlas) {
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _currentLabelType = LabelKind::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile) {
    return setCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Giving a new name makes the label a system-font label even if it has an atlas: the dirty font
// flag leads to updateFont, which drops the atlas before the next layout. The name it already has
// changes nothing.
void Label::setSystemFontName(const std::string& systemFont) {
    if (systemFont == _systemFont) return;
    _systemFont = systemFont;
    _fontDirty = true;
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize == _systemFontSize) return;
    _systemFontSize = fontSize;
    _fontDirty = true;
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    if (textDefinition.shadowEnabled) {
        // The shadow is taken out of the definition so that it is not drawn into the text texture.
        // The label draws it itself as a second sprite behind the text.
        _fontDefinition.shadowEnabled = false;
        // The definition's opacity runs from 0 to 1 and becomes the alpha byte, cut to a whole
        // number: 0.5 gives 127. Black is used whatever the definition holds.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(textDefinition.shadowOpacity * 255)),
                     textDefinition.shadowOffset, static_cast<int>(textDefinition.shadowBlur));
    }
    // The fill colour is the text colour from now on: otherwise the two would differ and
    // the text sprite would be redrawn every frame (see drawTextSprite).
    const Color3B& fill = _fontDefinition.fontFillColor;
    // The definition's fill has no alpha, so the alpha of the current text colour stays.
    _textColor = Color4B(fill.r, fill.g, fill.b, _textColor.a);
    _textColorF = Color4F(_textColor);
    // From here on updateContent leaves _fontDefinition as it was given and no longer builds it
    // from the label's own font, alignment, box and outline.
    _compatibleMode = true;
    _contentDirty = true;
}

// Takes over the caller's reference to the atlas and points page 0, the reused letter, the line
// height and the shader flags at it. It does not lay out the text; it marks the content dirty.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas == _fontAtlas) {
        // The label already holds a reference to this atlas, so the one just fetched is surplus
        // and goes back. Without this each repeated call would leave the count one too high.
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    releaseFontAtlas();
    _fontAtlas = atlas;

    Texture2D* page0 = atlas->getTexture(0);
    // The label's own batch is set up once, on the first atlas. Later atlases only swap the
    // texture, and the quads left from the old one are cleared in alignText.
    if (_textureAtlas != nullptr) {
        _textureAtlas->setTexture(page0);
    } else {
        SpriteBatchNode::initWithTexture(page0, kFirstPageCapacity);
    }

    // One sprite serves as the mould for all letters: updateQuads moves it from letter to letter
    // and copies its quad into the batch. It is not a child, hence the retain here and the release
    // in reset and the destructor.
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        // The anchor is the top left corner, so the positions in _lettersInfo are those of a
        // cell's top left.
        _reusedLetter->setAnchorPoint(Vec2(0, 1));
    }
    _reusedLetter->setBatchNode(this);

    // A new atlas brings its own line height and overwrites one given earlier through
    // setLineHeight.
    _commonLineHeight = atlas->getCommonLineHeight();
    _contentDirty = true;
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;

    // TrueType labels are left out because setTTFConfig still has to store the configuration and
    // decide between outline, distance field and plain before it can pick a program.
    if (_currentLabelType != LabelKind::TRUETYPE) {
        _currLabelEffect = TextEffect::PLAIN;
        // ETC pages keep the program the batch chose for them.
        if (page0 == nullptr || !page0->isUseETCTexture()) updateShaderProgram();
    }
}

// Picks the shader program from the effect and the two atlas flags, then looks up its uniform
// locations. It must run again after any change to these, since onDraw writes the colours through
// the stored locations.
void Label::updateShaderProgram() {
    const char* programName = nullptr;
    bool effectUniform = false;
    switch (_currLabelEffect) {
        case TextEffect::PLAIN:
            // Distance fields are tested first, so they win when both flags are set, as they are
            // after setTTFConfig with distance fields on. Bitmap fonts and character maps have
            // neither flag and use the plain textured program.
            programName = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
                          : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                            : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
            break;
        case TextEffect::OUTLINED:
            programName = GLProgram::SHADER_NAME_LABEL_OUTLINE;
            effectUniform = true;
            break;
        case TextEffect::GLOWING:
            // Glow exists only for distance fields. Without them no name is chosen and the program
            // already in place stays, along with its effect location.
            if (_useDistanceField) {
                programName = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
                effectUniform = true;
            }
            break;
        case TextEffect::SHADOWED:
            return;
    }
    if (programName != nullptr) {
        if (GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(programName))
            setGLProgramState(state);
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;
    // Programs without an effect colour get -1, which OpenGL defines as a location whose writes
    // are ignored.
    if (programName != nullptr) _uniformEffectColor = effectUniform ? program->getUniformLocation("u_effectColor") : -1;
    _uniformTextColor = program->getUniformLocation("u_textColor");
}

// ---- text and layout ----

void Label::setString(const std::string& text) {
    // The comparison is with the text last given, not the text laid out. Setting the same invalid
    // string twice therefore returns here the second time.
    if (text == _originalUTF8String) return;
    _originalUTF8String = text;
    _contentDirty = true;
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(text, utf16))
        _currentUTF16String = utf16;
    else
        log("Label: the text is not valid UTF-8; the previous text stays laid out");
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _contentDirty = true;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace == _lineBreakWithoutSpaces) return;
    _lineBreakWithoutSpaces = breakWithoutSpace;
    _contentDirty = true;
}

void Label::setMaxLineWidth(unsigned int maxLineWidth) {
    // A box width takes the place of the line width, so while one is set this call is ignored.
    // setDimensions with a width of 0 makes it effective again.
    if (_labelWidth != 0 || _maxLineWidth == maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    _contentDirty = true;
}

void Label::setDimensions(unsigned int width, unsigned int height) {
    if (width == _labelWidth && height == _labelHeight) return;
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(static_cast<float>(width), static_cast<float>(height));
    // The box width is also the wrapping width. A width of 0 therefore switches wrapping off,
    // including a limit set earlier with setMaxLineWidth.
    _maxLineWidth = width;
    _contentDirty = true;
}

void Label::setLineHeight(float height) {
    if (height == _commonLineHeight) return;
    _commonLineHeight = height;
    _contentDirty = true;
}

// System-font text has no line height of its own here, so 0 is returned both when its sprite
// exists and when the sprite is still to be drawn.
float Label::getLineHeight() const { return _textSprite || _textSpritePending ? 0.0f : _commonLineHeight; }

void Label::setAdditionalKerning(float space) {
    if (space == _additionalKerning) return;
    _additionalKerning = space;
    _contentDirty = true;
}

// Counts newlines but skips one that ends the text: "a\nb" gives 2 lines, "a\n" gives 1. The empty
// text has 0 lines.
void Label::computeStringNumLines() {
    if (_currentUTF16String.empty()) {
        _currNumLines = 0;
        return;
    }
    int lines = 1;
    for (size_t i = 0; i + 1 < _currentUTF16String.length(); ++i)
        if (_currentUTF16String[i] == u'\n') ++lines;
    _currNumLines = lines;
}

// The old values are cleared first, so an atlas without a font object, as well as a font that
// returns nothing, leaves no kerning from the text before.
void Label::computeHorizontalKernings(const std::u16string& text) {
    _horizontalKernings.clear();
    if (_fontAtlas == nullptr || _fontAtlas->getFont() == nullptr) return;
    int count = 0;
    int* kernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(text, count);
    if (kernings != nullptr && count > 0) _horizontalKernings.assign(kernings, kernings + count);
    // The array belongs to the caller once the font returns it. Deleting null is allowed, so the
    // failure path needs no check.
    delete[] kernings;
}

// Stores where a letter goes, at the index of that letter. The table grows when needed and is not
// shrunk, so after a shorter text old records remain behind _limitShowCount and must not be read.
// The count rises by one with each call, so a pass that records the text anew has to start from
// zero.
void Label::recordLetterInfo(const Vec2& point, const FontLetterDefinition& definition, int spriteIndex) {
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size()) _lettersInfo.resize(spriteIndex + 1);
    LetterInfo& info = _lettersInfo[spriteIndex];
    info.definition = definition;
    info.position = point;
    info.size = Size(definition.width, definition.height);
    _limitShowCount++;
}

// Fills the slot of a character that draws nothing, so that the letters after it keep their index.
// Readers check isValid first, because the position and size in such a slot may be left from an
// earlier text.
void Label::recordPlaceholderInfo(int spriteIndex) {
    if (static_cast<size_t>(spriteIndex) >= _lettersInfo.size()) _lettersInfo.resize(spriteIndex + 1);
    _lettersInfo[spriteIndex].definition.isValid = false;
    _limitShowCount++;
}

// Turns the label over to the system font after its name or size has changed. Marking the content
// dirty is what makes the next step, updateContent, build the new text, so callers test the font
// flag before the content flag.
void Label::updateFont() {
    if (_fontAtlas != nullptr) {
        // The page batches go with the atlas; the label draws with the system font now.
        for (size_t i = 1; i < _batchNodes.size(); ++i) Node::removeChild(_batchNodes[i], true);
        _batchNodes.assign(1, this);
        releaseFontAtlas();
    }
    _contentDirty = true;
    _fontDirty = false;
}

// Rebuilds everything that depends on the text. Atlas labels get their letters placed and their
// quads written at once; system-font labels are only measured, and their sprite is made later by
// createPendingTextSprite.
void Label::updateContent() {
    std::u16string utf16;
    if (StringUtils::UTF8ToUTF16(_originalUTF8String, utf16)) _currentUTF16String = utf16;
    // The line count and the kernings are worked out before alignText, which lays the text out and
    // tests the line count.
    computeStringNumLines();
    if (_fontAtlas != nullptr) computeHorizontalKernings(_currentUTF16String);

    _textSpritePending = false;
    if (_textSprite != nullptr) {
        // The old sprite shows the old text and the shadow shares its texture, so both go. The
        // base-class removeChild is used because they are plain children, not letters with a quad
        // in the batch.
        Node::removeChild(_textSprite, true);
        _textSprite = nullptr;
    }
    if (_shadowNode != nullptr) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }

    if (_fontAtlas != nullptr) {
        alignText();
    } else {
        if (!_compatibleMode) {
            _fontDefinition.fontName = _systemFont;
            _fontDefinition.fontSize = clampedCast<int>(_systemFontSize);
            _fontDefinition.fontAlignmentH = _hAlignment;
            _fontDefinition.fontAlignmentV = _vAlignment;
            _fontDefinition.fontDimensions =
                Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight));
            _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
            _fontDefinition.shadowEnabled = false;
            // A system font has no outline shader; the outline becomes a stroke drawn into the
            // texture. It needs both the effect and a thickness of at least 1.
            if (_currLabelEffect == TextEffect::OUTLINED && _outlineSize >= 1) {
                _fontDefinition.strokeEnabled = true;
                _fontDefinition.strokeSize = static_cast<float>(_outlineSize);
                _fontDefinition.strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
            } else {
                _fontDefinition.strokeEnabled = false;
            }
        }
        // Measured now, drawn when the label is drawn or its sprite is asked for: a label
        // set up by several setters (each of which lays it out again) draws its text once.
        _currentLabelType = LabelKind::SYSTEM_FONT;
        std::string text;
        StringUtils::UTF16ToUTF8(_currentUTF16String, text);
        Size size;
        _textSpritePending = textTextureContentSize(text.c_str(), _fontDefinition, size);
        // Text that cannot be measured gets no size and no pending sprite, so nothing is drawn for
        // it.
        setContentSize(_textSpritePending ? size : Size::ZERO);
    }
    // Cleared at the very end. Until then Label::getContentSize would see the flag and start this
    // method again, so code that runs during the layout must not call it.
    _contentDirty = false;
}

// Places the letters of an atlas label. The order matters: clear the quads, let the atlas prepare
// the glyphs, add batches for new pages, lay out the lines, bring the letter sprites up to date,
// and only then write quads and colours.
void Label::alignText() {
    if (_fontAtlas == nullptr) return;
    // updateQuads appends to what a batch holds, so each page must start empty or the old letters
    // would stay on screen.
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->removeAllQuads();
    if (_currentUTF16String.empty()) {
        // Nothing to show: no letters and no size.
        _limitShowCount = 0;
        setContentSize(Size::ZERO);
        return;
    }
    // This may add pages to the atlas, so it has to come before the loop that gives each page a
    // batch.
    _fontAtlas->prepareLetterDefinitions(_currentUTF16String);

    // One batch per page; pages a TrueType atlas added since the last layout get theirs.
    for (Texture2D* page = _fontAtlas->getTexture(static_cast<int>(_batchNodes.size())); page != nullptr;
         page = _fontAtlas->getTexture(static_cast<int>(_batchNodes.size()))) {
        // The number of batches is also the index of the next page without one: a label with one
        // batch asks for page 1, adds its batch, then asks for page 2, until there is no such
        // page.
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(page, SpriteBatchNode::DEFAULT_CAPACITY);
        if (batch == nullptr) break;
        batch->setAnchorPoint(Vec2(0, 1));
        batch->setPosition(Vec2::ZERO);
        // The base class is named because Label::addChild does nothing.
        Node::addChild(batch, 0, Node::INVALID_TAG);
        _batchNodes.push_back(batch);
    }

    LabelTextFormatter::createStringSprites(this);
    // Breaking lines changes the text, so the letters have to be placed a second time. That second
    // pass runs only when the first came out wider than the limit and multilineText reports
    // success.
    if (_maxLineWidth > 0 && layoutSize().width > static_cast<float>(_maxLineWidth) &&
        LabelTextFormatter::multilineText(this))
        LabelTextFormatter::createStringSprites(this);
    // A single line without a box width is as wide as the label, so there is nothing to shift. The
    // same holds for several left-aligned lines, which already start at the left edge.
    if (_labelWidth > 0 || (_currNumLines > 1 && _hAlignment != TextHAlignment::LEFT))
        LabelTextFormatter::alignText(this);

    // Letters handed out by getLetter follow their letter or go with it.
    const Vector<Node*> children = _children;
    const int textLength = static_cast<int>(_currentUTF16String.length());
    // The loop walks a copy of the child list because removing a letter changes _children. A
    // letter sprite's tag is the index of its letter in the text.
    for (Node* child : children) {
        const int tag = child->getTag();
        auto* letter = dynamic_cast<Sprite*>(child);
        if (tag < 0 || letter == nullptr || child == _textSprite || child == _shadowNode) continue;
        // The new text may be shorter, or may have a character without a glyph at this index. In
        // both cases the letter sprite has nothing left to show and is removed.
        if (tag >= textLength || tag >= _limitShowCount || !_lettersInfo[tag].definition.isValid) {
            SpriteBatchNode::removeChild(child, true);
            continue;
        }
        const FontLetterDefinition& def = _lettersInfo[tag].definition;
        letter->setTexture(_fontAtlas->getTexture(def.pageIndex));
        letter->setTextureRect(Rect(def.u, def.v, def.width, def.height));
    }

    // The quads are copied from _reusedLetter and do not carry the label's colour, so updateColor
    // has to follow.
    updateQuads();
    updateColor();
}

// Writes one quad for each drawable letter into the batch of its page. It expects the batches to
// be empty and the letter records to be complete up to _limitShowCount.
void Label::updateQuads() {
    for (int i = 0; i < _limitShowCount; ++i) {
        LetterInfo& info = _lettersInfo[i];
        const FontLetterDefinition& def = info.definition;
        if (!def.isValid) continue;
        // A page can lack a batch when creating one failed in alignText. Its letters are left out
        // rather than read past the end of the list.
        if (def.pageIndex < 0 || static_cast<size_t>(def.pageIndex) >= _batchNodes.size()) continue;
        SpriteBatchNode* batch = _batchNodes[def.pageIndex];
        _reusedRect = Rect(def.u, def.v, def.width, def.height);
        _reusedLetter->setBatchNode(batch);
        _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
        _reusedLetter->setPosition(info.position);
        // The quad goes to the end of its page, so its index differs from the letter's index in
        // the text. For letters on pages 0, 1 and 0 the quad indices are 0, 0 and 1.
        info.quadIndex = static_cast<int>(batch->getTextureAtlas()->getTotalQuads());
        batch->insertQuadFromSprite(_reusedLetter, info.quadIndex);
    }
    // Letter sprites drive the quads of their letters, wherever the layout put them.
    for (Node* child : _children) {
        const int tag = child->getTag();
        if (tag < 0 || tag >= _limitShowCount || child == _textSprite || child == _shadowNode) continue;
        if (auto* letter = dynamic_cast<Sprite*>(child)) {
            letter->setAtlasIndex(_lettersInfo[tag].quadIndex);
            letter->setDirty(true);
        }
    }
}

// ---- system font ----

void Label::createSpriteWithFontDefinition() {
    _currentLabelType = LabelKind::SYSTEM_FONT;
    // The laid-out text: text that is not valid UTF-8 leaves the previous one in place.
    std::string text;
    StringUtils::UTF16ToUTF8(_currentUTF16String, text);

    auto* texture = new (std::nothrow) Texture2D();
    // The texture is drawn from the definition as it now stands. On failure the label keeps no
    // sprite and a size of zero.
    if (texture == nullptr || !texture->initWithString(text.c_str(), _fontDefinition)) {
        STAGE_SAFE_RELEASE(texture);
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    // The sprite now keeps the texture alive, so the reference from new is given up here, whether
    // or not a sprite was made.
    texture->release();
    if (_textSprite == nullptr) {
        setContentSize(Size::ZERO);
        return;
    }
    // With the anchor at the lower left and the default position, the sprite covers exactly the
    // label's content box.
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    // Passed on only when a blend function was set on the label; otherwise the sprite keeps the
    // one it chose itself.
    if (_blendFuncDirty) _textSprite->setBlendFunc(_blendFunc);
    Node::addChild(_textSprite, 0, Node::INVALID_TAG);
    // The label's displayed colour and opacity were worked out before this sprite existed, so they
    // are handed over once here. Later changes arrive through updateDisplayedColor and
    // updateDisplayedOpacity.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createPendingTextSprite() {
    if (!_textSpritePending) return;
    // Cleared before the attempt, so text that fails to draw is not tried again until the next
    // layout.
    _textSpritePending = false;
    createSpriteWithFontDefinition();
}

Sprite* Label::getTextSprite() const {
    const_cast<Label*>(this)->createPendingTextSprite();
    return _textSprite;
}

void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags) {
    // The fill colour is part of the texture, so a new text colour means drawing the text again.
    // Without a given definition, updateContent copies the colour across itself, and the two then
    // agree on the next frame.
    if (_fontDefinition.fontFillColor != Color3B(_textColor.r, _textColor.g, _textColor.b)) {
        // A definition given as is takes the new text colour too.
        if (_compatibleMode) _fontDefinition.fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
        updateContent();
        createPendingTextSprite();
    }
    // The redraw above may have failed and left no sprite.
    if (_textSprite == nullptr) return;
    if (_shadowEnabled && _shadowNode == nullptr) {
        // The shadow reuses the text's texture and is made when first needed. updateContent
        // removes it with the text sprite, so it does not go on showing an old texture.
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode != nullptr) {
            if (_blendFuncDirty) _shadowNode->setBlendFunc(_blendFunc);
            _shadowNode->setAnchorPoint(Vec2::ZERO);
            _shadowNode->setColor(_shadowColor);
            // The shadow fades with the label: a shadow opacity of 0.5 on a label displayed at 200
            // gives 100.
            _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
            _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
        }
    }
    // Visited before the text so that the text lies on top of its shadow.
    if (_shadowNode != nullptr) _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

// ---- effects ----

void Label::setTextColor(const Color4B& color) {
    // No layout is needed. TrueType labels pass the colour to the shader in onDraw, and
    // system-font labels notice the difference in drawTextSprite and redraw their texture.
    _textColor = color;
    _textColorF = Color4F(color);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    // Makes the next visit work out _shadowTransform again even if the label itself has not moved.
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = contentScaleFactor();
    // The offset is multiplied by the content scale factor: (2, -2) at a factor of 2 becomes (4,
    // -4).
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;  // shadows are always sharp
    // An existing shadow sprite is changed in place. If there is none yet, drawTextSprite creates
    // it with these values.
    if (_textSprite != nullptr && _shadowNode != nullptr) {
        _shadowNode->setColor(_shadowColor);
        _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
        _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = Color4F(outlineColor);
    // A size of 0 or less changes only the effect colour; the outline, or its absence, stays as it
    // was.
    if (outlineSize <= 0) return;
    _outlineSize = outlineSize;
    // The outline is part of the glyph bitmaps, so each thickness needs its own atlas. With the
    // same thickness only the colour changes, and that is a uniform.
    if (_currentLabelType == LabelKind::TRUETYPE && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    // For a system-font label this flag is what makes updateContent ask for a stroke.
    _currLabelEffect = TextEffect::OUTLINED;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelKind::TRUETYPE) return;
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        // The outline has to be taken out first: setTTFConfig turns distance fields off again for
        // any font that has one, and glow cannot be drawn without them.
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        if (!setTTFConfig(config)) return;
        _contentDirty = true;
    }
    // Set after setTTFConfig, which puts the effect back to plain.
    _currLabelEffect = TextEffect::GLOWING;
    _effectColor = glowColor;
    _effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

// Despite being about the effect, this also switches the shadow off and removes its sprite.
void Label::disableEffect() {
    // Only a TrueType label has an outline atlas to give back; for other kinds the
    // outline is a flag, and re-applying the (empty) TrueType configuration would reset
    // the label.
    if (_currLabelEffect == TextEffect::OUTLINED && _currentLabelType == LabelKind::TRUETYPE) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    _currLabelEffect = TextEffect::PLAIN;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode != nullptr) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

// ---- letters ----

Sprite* Label::getLetter(int letterIndex) {
    // System-font text is one texture without separate letters. A dirty font also means the label
    // is about to become a system-font one.
    if (_fontDirty || _currentLabelType == LabelKind::SYSTEM_FONT) return nullptr;
    // The letter records must match the current text before letterIndex is checked against them.
    if (_contentDirty) updateContent();
    if (_textSprite != nullptr || _fontAtlas == nullptr || letterIndex < 0 || letterIndex >= _limitShowCount)
        return nullptr;
    const LetterInfo& info = _lettersInfo[letterIndex];
    const FontLetterDefinition& def = info.definition;
    if (!def.isValid || def.pageIndex < 0 || static_cast<size_t>(def.pageIndex) >= _batchNodes.size()) return nullptr;

    SpriteBatchNode* batch = _batchNodes[def.pageIndex];
    // Asking twice for the same letter gives the same sprite, found by its tag, so changes made to
    // it by the caller are kept.
    if (auto* existing = dynamic_cast<Sprite*>(batch->getChildByTag(letterIndex))) return existing;

    Sprite* letter = Sprite::createWithTexture(_fontAtlas->getTexture(def.pageIndex),
                                               Rect(def.u, def.v, def.width, def.height));
    if (letter == nullptr) return nullptr;
    letter->setBatchNode(batch);
    // The record holds the cell's top left corner, while the new sprite is placed by its centre. A
    // cell of 8 x 12 at (10, 40) puts the sprite at (14, 34).
    letter->setPosition(Vec2(info.position.x + def.width / 2, info.position.y - def.height / 2));
    letter->setOpacity(_realOpacity);
    // The letter's quad is already in the batch, so the sprite takes over that one instead of
    // adding a second. The letter index becomes its tag, by which alignText and updateQuads find
    // it again.
    batch->addSpriteWithoutQuad(letter, info.quadIndex, letterIndex);
    return letter;
}

// ---- node ----

std::string Label::getDescription() const {
    std::string text;
    StringUtils::UTF16ToUTF8(_currentUTF16String, text);
    return StringUtils::format("<Label | Tag = %d, Label = '%s'>", _tag, text.c_str());
}

// For distance fields the node's real scale also contains _fontScale. The setters multiply by it
// and the getters divide by it, so callers see only their own value: with a font scale of 0.5,
// setScale(2) stores 1 and getScale returns 2.
void Label::setScaleX(float scaleX) { Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX); }
void Label::setScaleY(float scaleY) { Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY); }
void Label::setScale(float scale) { Node::setScale(_useDistanceField ? scale * _fontScale : scale); }
void Label::setScale(float scaleX, float scaleY) {
    if (_useDistanceField)
        Node::setScale(scaleX * _fontScale, scaleY * _fontScale);
    else
        Node::setScale(scaleX, scaleY);
}
float Label::getScaleX() const { return _useDistanceField ? _scaleX / _fontScale : _scaleX; }
float Label::getScaleY() const { return _useDistanceField ? _scaleY / _fontScale : _scaleY; }
// Reports the horizontal scale alone, even when the two differ.
float Label::getScale() const { return getScaleX(); }

const Size& Label::getContentSize() const {
    // The size is that of the laid-out text: bring the layout up to date first.
    auto* self = const_cast<Label*>(this);
    // The font comes first because updateFont marks the content dirty, and the next line then lays
    // the text out with the new font.
    if (_fontDirty) self->updateFont();
    if (_contentDirty) self->updateContent();
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const {
    // Called for its effect, not its result: it brings the layout up to date so that the base
    // class computes the box from the current size.
    getContentSize();
    return Node::getBoundingBox();
}

// Children given from outside are ignored. The label's own nodes are added through Node::addChild,
// and letters through their batch.
void Label::addChild(Node* /*child*/, int /*zOrder*/, int /*tag*/) {}

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // With an empty text nothing is drawn and pending changes stay pending until there is text or
    // the size is asked for.
    if (!_visible || _originalUTF8String.empty()) return;
    holdWhileRecording(renderer, this);
    if (_fontDirty) updateFont();
    if (_contentDirty) updateContent();
    createPendingTextSprite();

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow's matrix is kept between frames and worked out again only when the shadow was
    // changed or the flags report a change in the node.
    if (_shadowEnabled && _shadowBlurRadius < 1 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        // The shadow is the label drawn again, moved by the offset.
        const Vec2 position = _position;
        // transform() reads _position, so the label is moved by the offset for the length of that
        // call. The dirty flags force a fresh matrix instead of the cached one.
        _position = Vec2(position.x + _shadowOffset.width, position.y + _shadowOffset.height);
        _transformDirty = _inverseDirty = true;
        _shadowTransform = transform(parentTransform);
        _position = position;
        // Marked dirty once more after the position is restored, or the shifted matrix would
        // remain cached as the label's own.
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }

    Director* director = Director::getInstance();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite != nullptr)
        drawTextSprite(renderer, flags);
    else
        draw(renderer, _modelViewTransform, flags);
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) return;
    // Visibility is tested only when the transform changed; in other frames the last answer in
    // _insideBounds still counts.
    if (flags & FLAGS_TRANSFORM_DIRTY) _insideBounds = renderer->checkVisibility(transform, _contentSize);
    if (!_insideBounds) return;
    _customCommand.init(_globalZOrder);
    // The drawing itself runs later, when the renderer carries out the command, so the matrix and
    // flags are captured by value. The command is a member because the renderer is given its
    // address.
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags != 0); };
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
    if (_textureAtlas == nullptr) return;
    // With a single page and no quads there is nothing to draw. With several pages the letters may
    // all lie on later ones, so page 0 alone does not decide.
    if (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0) return;
    GLProgram* program = getGLProgram();
    if (program == nullptr) return;

    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    // The text colour is a uniform for TrueType labels only; bitmap fonts and character maps are
    // coloured through their vertices.
    if (_currentLabelType == LabelKind::TRUETYPE)
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    if (_currLabelEffect == TextEffect::OUTLINED || _currLabelEffect == TextEffect::GLOWING)
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    // Drawn first so that the text covers it. It sets the shadow's matrix on the same program, so
    // the label's own matrix must be set after this call.
    if (_shadowEnabled && _shadowBlurRadius < 1) drawShadowWithoutBlur();

    program->setUniformsForBuiltins(transform);
    // Letter sprites write their current position into their quads here, before the batches are
    // drawn.
    for (Node* child : _children)
        if (child->getTag() >= 0) child->updateTransform();
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();
}

// Draws the same quads a second time with the shadow's matrix, colour and opacity, then puts the
// label's own values back. The program must already be in use with its colour uniforms set, as
// onDraw does.
void Label::drawShadowWithoutBlur() {
    const Color3B realColor = _realColor;
    const uint8_t displayedOpacity = _displayedOpacity;
    // The opacity is changed before setColor so that the recolouring this starts picks up both.
    // The restore below keeps the same order for the same reason.
    _displayedOpacity = static_cast<uint8_t>(_shadowOpacity * displayedOpacity);
    setColor(_shadowColor);

    getGLProgram()->setUniformsForBuiltins(_shadowTransform);
    for (Node* child : _children)
        if (child->getTag() >= 0) child->updateTransform();
    for (SpriteBatchNode* batch : _batchNodes) batch->getTextureAtlas()->drawQuads();

    _displayedOpacity = displayedOpacity;
    setColor(realColor);
}

// ---- colour ----

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled by the parent's: 200 under a parent at 128 gives 200 * 128 / 255, cut
    // to 100. The result goes to the quads and, for system-font text, to the sprites.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode != nullptr) _shadowNode->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode != nullptr) _shadowNode->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    _isOpacityModifyRGB = isOpacityModifyRGB;
    for (Node* child : _children) child->setOpacityModifyRGB(isOpacityModifyRGB);
    if (_reusedLetter != nullptr) _reusedLetter->setOpacityModifyRGB(true);
}

// Writes the displayed colour and opacity into the four corners of every quad on every page. A
// label that has never had an atlas has no batch and returns at once.
void Label::updateColor() {
    if (_textureAtlas == nullptr) return;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // With premultiplied colours the opacity has to be in the channels too: a channel of 200 at
    // opacity 51 becomes 40, while alpha stays 51.
    if (_isOpacityModifyRGB) {
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<uint8_t>(color.r * factor);
        color.g = static_cast<uint8_t>(color.g * factor);
        color.b = static_cast<uint8_t>(color.b * factor);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            quads[i].bl.colors = quads[i].br.colors = quads[i].tl.colors = quads[i].tr.colors = color;
            atlas->updateQuad(&quads[i], i);
        }
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // Remembered because the text sprite and its shadow are made later and made again at each
    // layout; both take the blend function over only when this is set.
    _blendFuncDirty = true;
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode != nullptr) _shadowNode->setBlendFunc(blendFunc);
    }
}

}  // namespace stage
