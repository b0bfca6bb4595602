/*
 * Turns a loaded bitmap font description and its page image into a one-page atlas, and answers
 * kerning queries from the same description. create loads the configuration, tries the page image
 * and only then builds the font, which retains the configuration until it is destroyed.
 * createFontAtlas copies the character rectangles into letter definitions, converting them from
 * pixels to points, and attaches the page texture last.
 */
#include "stage/text/FontFNT.h"

#include "stage/scene/Director.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/text/BMFontConfiguration.h"
#include "stage/text/FontAtlas.h"

namespace stage {

namespace {

Texture2D* loadPageImage(const BMFontConfiguration& configuration) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(configuration.getAtlasName()) : nullptr;
}

}  // namespace

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset) {
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (!configuration) return nullptr;
    // Loaded here only to fail early: the font keeps no pointer to the texture, and
    // createFontAtlas asks the texture cache for it again.
    if (!loadPageImage(*configuration)) return nullptr;
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

void FontFNT::purgeCachedData() { FNTConfigPurgeCache(); }

FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset) : _configuration(theContfig) {
    // Keeps the configuration usable after purgeCachedData has let the cached ones go; the
    // destructor gives this reference back.
    _configuration->retain();
    const float scale = Director::getInstance()->getContentScaleFactor();
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT() { _configuration->release(); }

int FontFNT::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
    const auto& kerning = _configuration->getKerningDictionary();
    auto it = kerning.find(BMFontConfiguration::kerningKey(firstChar, secondChar));
    return it == kerning.end() ? 0 : it->second;
}

int* FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) return nullptr;
    int* sizes = new int[text.length()]();
    // Each entry is the kerning between a letter and the one before it, so entry 0 stays 0: "AVA"
    // gives 0, the amount for AV, the amount for VA.
    for (size_t i = 1; i < text.length(); ++i) sizes[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    return sizes;
}

FontAtlas* FontFNT::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    const BMFontConfiguration& configuration = *_configuration;
    const std::set<unsigned int>* characters = configuration.getCharacterSet();
    if (configuration.getFontDefDictionary().empty() || !characters || characters->empty() ||
        configuration.getCommonHeight() == 0) {
        atlas->release();
        return nullptr;
    }
    atlas->setCommonLineHeight(static_cast<float>(configuration.getCommonHeight()));

    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const _BMFontDef& fontDef : configuration.getFontDefDictionary()) {
        FontLetterDefinition def;
        def.charCode = static_cast<unsigned short>(fontDef.charID);
        // Only the rectangle is converted; offsets and advance go on in pixels. At scale 2 a
        // rectangle 20 wide at x = 64 becomes 10 wide at u = 32, plus the image offset, which the
        // constructor has already divided.
        def.u = fontDef.rect.origin.x / scale + _imageOffset.x;
        def.v = fontDef.rect.origin.y / scale + _imageOffset.y;
        def.width = fontDef.rect.size.width / scale;
        def.height = fontDef.rect.size.height / scale;
        def.offsetX = fontDef.xOffset;
        def.offsetY = fontDef.yOffset;
        def.pageIndex = 0;
        def.isValid = true;
        def.advance = fontDef.xAdvance;
        atlas->addLetterDefinition(def);
    }

    Texture2D* texture = loadPageImage(configuration);
    if (!texture) {
        atlas->release();
        return nullptr;
    }
    atlas->addTexture(texture, 0);
    return atlas;
}

}  // namespace stage
