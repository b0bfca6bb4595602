/*
 * Opens TrueType faces through FreeType, renders single glyphs to 8-bit coverage and copies them
 * into atlas pages. create loads the face from file bytes shared by font name, createFontAtlas
 * prepares the letters of a fixed glyph collection, getGlyphBitmap renders one character, and
 * renderCharAt writes that bitmap into a page as plain coverage, as outline and glyph pairs, or as
 * a distance field. The library handle, the byte cache and the count of live fonts are shared by
 * the whole process without locking. The library is started on first use and is shut down only
 * when no font is left.
 */
#include "stage/text/FontFreeType.h"

#include "stage/foundation/Data.h"
#include "stage/scene/Director.h"
#include "stage/foundation/StringUtils.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/platform/FileUtils.h"
#include "stage/text/DistanceMap.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontAtlasCache.h"

#include FT_GLYPH_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace stage {

FT_Library FontFreeType::_FTlibrary = nullptr;
bool FontFreeType::_FTInitialized = false;

namespace {

// A font file's bytes, shared by the faces opened from them.
struct _DataRef {
    Data data;
    unsigned int referenceCount = 0;
};

// Keyed by the font name as passed to create. A face opened from memory reads these bytes in
// place, so an entry must outlive the faces opened on it. Adding other fonts does not move an
// entry, since an unordered_map keeps its elements where they are when it grows.
std::unordered_map<std::string, _DataRef> s_cacheFontData;

// Fonts holding a face or stroker of the library, and whether a shutdown waits for them.
int s_liveFonts = 0;
bool s_shutdownPending = false;


// Copies a w x h block of `bytesPerPixel`-byte pixels into the page (a 512 x 512 grid of
// the same pixels) at (x, y), leaving out what falls outside the page.
void copyIntoPage(unsigned char* page, int bytesPerPixel, int x, int y, const unsigned char* src, int w, int h) {
    const int pageW = FontAtlas::CacheTextureWidth;
    const int pageH = FontAtlas::CacheTextureHeight;
    // Clips the block to the page. With x = 508 and w = 10 only columns 508 to 511 are written;
    // with x = -3 writing starts at column 0 and the source is read from its fourth pixel.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + w, pageW);
    const int y1 = std::min(y + h, pageH);
    if (x1 <= x0 || y1 <= y0) return;
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * bytesPerPixel;
    for (int row = y0; row < y1; ++row) {
        // The source row steps by the full width w, not by the clipped one, so a block cut at the
        // side still reads the right rows.
        const unsigned char* from = src + (static_cast<size_t>(row - y) * w + (x0 - x)) * bytesPerPixel;
        unsigned char* to = page + (static_cast<size_t>(row) * pageW + x0) * bytesPerPixel;
        std::memcpy(to, from, rowBytes);
    }
}

// The rendered bitmap as tight 8-bit coverage (pitch = width); mono bitmaps become 0/255.
bool copyCoverage(const FT_Bitmap& bitmap, std::vector<unsigned char>& out) {
    const unsigned int w = bitmap.width;
    const unsigned int rows = bitmap.rows;
    out.assign(static_cast<size_t>(w) * rows, 0);
    if (w == 0 || rows == 0 || bitmap.buffer == nullptr) return false;
    const int pitch = bitmap.pitch;
    for (unsigned int y = 0; y < rows; ++y) {
        // Rows are written top first whatever the bitmap's direction. A negative pitch means the
        // top row is last in memory: with 4 rows and a pitch of -8, row 0 is read at byte 24 and
        // row 3 at byte 0.
        const unsigned char* row =
            pitch >= 0 ? bitmap.buffer + static_cast<size_t>(y) * pitch
                       : bitmap.buffer + static_cast<size_t>(rows - 1 - y) * static_cast<size_t>(-pitch);
        unsigned char* to = &out[static_cast<size_t>(y) * w];
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::memcpy(to, row, w);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            // Eight pixels a byte, the leftmost in the highest bit: x = 10 tests mask 0x20 of byte
            // 1.
            for (unsigned int x = 0; x < w; ++x) to[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else {
            return false;  // colour glyphs are not drawn by labels
        }
    }
    return true;
}

}  // namespace

bool FontFreeType::initFreeType() {
    // A new use of the library cancels a shutdown that was waiting for the last font; it then
    // stays up until shutdownFreeType is called again.
    s_shutdownPending = false;
    if (!_FTInitialized) {
        if (FT_Init_FreeType(&_FTlibrary) != 0) return false;
        _FTInitialized = true;
        FontAtlasCache::installPurgeHooks();
    }
    return true;
}

void FontFreeType::shutdownFreeType() {
    if (!_FTInitialized) return;
    // Closing the library would also destroy the faces that live fonts still hold, so the request
    // is only noted and the destructor of the last font carries it out.
    if (s_liveFonts > 0) {
        s_shutdownPending = true;
        return;
    }
    FT_Done_FreeType(_FTlibrary);
    _FTlibrary = nullptr;
    _FTInitialized = false;
    s_shutdownPending = false;
}

unsigned int FontFreeType::getFontDataReferenceCount(const std::string& fontName) {
    auto it = s_cacheFontData.find(fontName);
    return it == s_cacheFontData.end() ? 0 : it->second.referenceCount;
}

FontFreeType* FontFreeType::create(const std::string& fontName, int fontSize, GlyphCollection glyphs,
                                   const char* customGlyphs, bool distanceFieldEnabled, int outline) {
    auto* font = new FontFreeType(distanceFieldEnabled, outline);
    font->setCurrentGlyphCollection(glyphs, customGlyphs);
    if (!font->createFontObject(fontName, fontSize)) {
        // The destructor undoes whatever createFontObject had done by then, including its share in
        // the file bytes, so a failed load leaves no cache entry behind and a later attempt reads
        // the file again.
        delete font;
        return nullptr;
    }
    return font;
}

FontFreeType::FontFreeType(bool distanceFieldEnabled, int outline)
    : _distanceFieldEnabled(distanceFieldEnabled), _outlineSize(static_cast<float>(outline)) {
    // Counted before anything can fail, because the destructor lowers the count for each font,
    // including those create gives up on.
    ++s_liveFonts;
    if (outline > 0) {
        _outlineSize = outline * Director::getInstance()->getContentScaleFactor();
        if (initFreeType() && FT_Stroker_New(_FTlibrary, &_stroker) == 0) {
            // The stroker takes its radius in 1/64 pixel: an outline of 2 at scale factor 2 is 4
            // pixels, passed as 256.
            FT_Stroker_Set(_stroker, static_cast<int>(_outlineSize * 64), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
        } else {
            _stroker = nullptr;
        }
    }
}

FontFreeType::~FontFreeType() {
    // The order matters: stroker and face go before the bytes the face reads, and the live count
    // drops only after both are gone, since reaching 0 may close the library they belong to.
    if (_stroker) FT_Stroker_Done(_stroker);
    if (_fontRef) FT_Done_Face(_fontRef);
    if (_fontDataShared) {
        auto it = s_cacheFontData.find(_fontName);
        if (it != s_cacheFontData.end() && --it->second.referenceCount == 0) s_cacheFontData.erase(it);
    }
    --s_liveFonts;
    if (s_shutdownPending && s_liveFonts == 0) shutdownFreeType();
}

bool FontFreeType::createFontObject(const std::string& fontName, int fontSize) {
    _fontName = fontName;
    // Set together with the name before the first possible failure, so that the destructor gives
    // back the reference taken below on each path out of here.
    _fontDataShared = true;
    auto it = s_cacheFontData.find(fontName);
    if (it != s_cacheFontData.end()) {
        it->second.referenceCount++;
    } else {
        _DataRef& entry = s_cacheFontData[fontName];
        entry.referenceCount = 1;
        entry.data = FileUtils::getInstance()->getDataFromFile(fontName);
        it = s_cacheFontData.find(fontName);
    }
    const Data& data = it->second.data;
    if (data.isNull() || fontSize <= 0) return false;
    if (!initFreeType()) return false;

    FT_Face face = nullptr;
    if (FT_New_Memory_Face(_FTlibrary, data.getBytes(), static_cast<FT_Long>(data.getSize()), 0, &face) != 0)
        return false;
    // FreeType takes the size in 1/64 point, and at 72 dpi a point is a pixel: size 50 at scale
    // factor 2 is passed as 6400, which gives 100 pixels per em.
    const auto size = static_cast<FT_F26Dot6>(fontSize * 64.0f * Director::getInstance()->getContentScaleFactor());
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0 || FT_Set_Char_Size(face, size, size, 72, 72) != 0) {
        FT_Done_Face(face);
        return false;
    }
    _fontRef = face;
    return true;
}

FontAtlas* FontFreeType::createFontAtlas() {
    auto* atlas = new FontAtlas(*this);
    // A dynamic collection has no fixed set of letters, so its atlas is returned without any
    // prepared here.
    if (_usedGlyphs != GlyphCollection::DYNAMIC) {
        std::u16string utf16;
        const char* glyphs = getCurrentGlyphCollection();
        if (glyphs && StringUtils::UTF8ToUTF16(glyphs, utf16)) atlas->prepareLetterDefinitions(utf16);
    }
    // create returns the font without autorelease, and that reference is given up here. The caller
    // must not release it again, nor count on the font pointer afterwards.
    release();
    return atlas;
}

// FreeType's metrics are 26.6 fixed point, so shifting right by 6 leaves whole pixels: 1184 is
// 18.5 pixels and yields 18.
int FontFreeType::getFontMaxHeight() const {
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.height >> 6) : 0;
}

int FontFreeType::getFontAscender() const {
    return _fontRef ? static_cast<int>(_fontRef->size->metrics.ascender >> 6) : 0;
}

int FontFreeType::getHorizontalKerningForChars(unsigned short firstChar, unsigned short secondChar) const {
    if (!_fontRef) return 0;
    const FT_UInt first = FT_Get_Char_Index(_fontRef, firstChar);
    const FT_UInt second = FT_Get_Char_Index(_fontRef, secondChar);
    // Index 0 is the font's missing-glyph entry, so a pair with a character the face lacks gets no
    // kerning.
    if (first == 0 || second == 0) return 0;
    FT_Vector kerning{};
    if (FT_Get_Kerning(_fontRef, first, second, FT_KERNING_DEFAULT, &kerning) != 0) return 0;
    return static_cast<int>(kerning.x >> 6);
}

int* FontFreeType::getHorizontalKerningForTextUTF16(const std::u16string& text, int& outNumLetters) const {
    if (!_fontRef) return nullptr;
    outNumLetters = static_cast<int>(text.length());
    if (outNumLetters == 0) return nullptr;
    // Zeroed, so the first letter, which has no predecessor, and faces without a kerning table
    // need no further work. The array belongs to the caller and is freed with delete[].
    int* sizes = new int[text.length()]();
    if (FT_HAS_KERNING(_fontRef) && outNumLetters > 1) {
        for (size_t i = 1; i < text.length(); ++i)
            sizes[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return sizes;
}

// The returned pixels sit in a member buffer that the next call overwrites, so they must be used
// before another glyph is rendered. Null with a zero advance means the character cannot be drawn;
// null with an advance kept means there is just nothing to paint.
unsigned char* FontFreeType::getGlyphBitmap(unsigned short theChar, long& outWidth, long& outHeight,
                                            Rect& outRect, int& xAdvance) {
    auto noGlyph = [&]() -> unsigned char* {
        outRect.size.width = 0;
        outRect.size.height = 0;
        xAdvance = 0;
        return nullptr;
    };
    outWidth = 0;
    outHeight = 0;
    if (!_fontRef) return noGlyph();
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, theChar);
    if (glyphIndex == 0) return noGlyph();
    // Distance-field glyphs are scaled by the labels, so they are rendered without hinting, which
    // would fit their shape to the pixel grid of this one size.
    const FT_Int32 flags =
        _distanceFieldEnabled ? (FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_NO_AUTOHINT) : FT_LOAD_RENDER;
    if (FT_Load_Glyph(_fontRef, glyphIndex, flags) != 0) return noGlyph();

    const FT_GlyphSlot slot = _fontRef->glyph;
    const FT_Glyph_Metrics& metrics = slot->metrics;
    outRect.origin.x = static_cast<float>(metrics.horiBearingX >> 6);
    // FreeType measures the bearing upwards from the baseline, whereas the rectangle's y grows
    // downwards: a top edge 10 pixels above the baseline becomes -10.
    outRect.origin.y = static_cast<float>(-(metrics.horiBearingY >> 6));
    outRect.size.width = static_cast<float>(metrics.width >> 6);
    outRect.size.height = static_cast<float>(metrics.height >> 6);
    xAdvance = static_cast<int>(metrics.horiAdvance >> 6);

    // Nothing to draw (a space): the advance stays.
    if (!copyCoverage(slot->bitmap, _glyphBuffer)) return nullptr;
    const long bitmapWidth = static_cast<long>(slot->bitmap.width);
    const long bitmapRows = static_cast<long>(slot->bitmap.rows);
    outWidth = bitmapWidth;
    outHeight = bitmapRows;
    if (_outlineSize <= 0) return _glyphBuffer.data();

    // Outline font: the stroked outline and the glyph side by side in two bytes a pixel,
    // both centred in the larger of the two.
    const std::vector<unsigned char> plain = _glyphBuffer;
    FT_BBox box{};
    const unsigned char* outline = getGlyphBitmapWithOutline(theChar, box);
    if (!outline) {
        outWidth = 0;
        outHeight = 0;
        return noGlyph();
    }
    const long outlineWidth = (box.xMax - box.xMin) >> 6;
    const long outlineHeight = (box.yMax - box.yMin) >> 6;
    const long blendWidth = std::max(outlineWidth, bitmapWidth);
    const long blendHeight = std::max(outlineHeight, bitmapRows);
    // This overwrites the buffer that held the plain glyph, which is why the glyph was copied out
    // first. Channel 0 receives the outline and channel 1 the glyph.
    _glyphBuffer.assign(static_cast<size_t>(blendWidth * blendHeight * 2), 0);
    auto place = [&](const unsigned char* src, long w, long h, int channel) {
        // For an outline 14 wide and a glyph 10 wide the blend is 14 wide, so the glyph starts at
        // column 2 and the outline at column 0.
        const long px = (blendWidth - w) / 2;
        const long py = (blendHeight - h) / 2;
        for (long y = 0; y < h; ++y)
            for (long x = 0; x < w; ++x)
                _glyphBuffer[static_cast<size_t>(((py + y) * blendWidth + px + x) * 2 + channel)] = src[y * w + x];
    };
    place(outline, outlineWidth, outlineHeight, 0);
    place(plain.data(), bitmapWidth, bitmapRows, 1);

    // The stroked box replaces the glyph's own, as the outline reaches further left and up; the
    // advance stays that of the plain glyph.
    outRect.origin.x = static_cast<float>(box.xMin >> 6);
    outRect.origin.y = static_cast<float>(-(box.yMax >> 6));
    outRect.size.width = static_cast<float>(blendWidth);
    outRect.size.height = static_cast<float>(blendHeight);
    outWidth = blendWidth;
    outHeight = blendHeight;
    return _glyphBuffer.data();
}

unsigned char* FontFreeType::getGlyphBitmapWithOutline(unsigned short theChar, FT_BBox& outBox) {
    if (!_stroker) return nullptr;
    const FT_UInt glyphIndex = FT_Get_Char_Index(_fontRef, theChar);
    // Loaded a second time because rendering turned the slot's glyph into a bitmap, and only an
    // outline can be stroked. This replaces the slot's contents, so the caller has to read its
    // bitmap first.
    if (FT_Load_Glyph(_fontRef, glyphIndex, FT_LOAD_NO_BITMAP) != 0) return nullptr;
    if (_fontRef->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(_fontRef->glyph, &glyph) != 0) return nullptr;

    unsigned char* result = nullptr;
    // Strokes the outer border only. On success the original glyph is destroyed and the pointer is
    // set to the stroked one; on failure it is left as it was. Either way there is one glyph to
    // free at the end.
    if (FT_Glyph_StrokeBorder(&glyph, _stroker, 0, 1) == 0 && glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
        // Grid fitting rounds the box outwards to whole pixels, so the shifts below lose nothing
        // and the bitmap has room for partly covered edge pixels.
        FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_GRIDFIT, &outBox);
        const long width = (outBox.xMax - outBox.xMin) >> 6;
        const long rows = (outBox.yMax - outBox.yMin) >> 6;
        if (width > 0 && rows > 0) {
            _outlineBuffer.assign(static_cast<size_t>(width * rows), 0);
            FT_Bitmap bitmap{};
            bitmap.buffer = _outlineBuffer.data();
            bitmap.width = static_cast<unsigned int>(width);
            bitmap.rows = static_cast<unsigned int>(rows);
            bitmap.pitch = static_cast<int>(width);
            bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
            bitmap.num_grays = 256;
            // The bitmap covers the area from the origin up, so the box's lower left corner is
            // moved there. outBox keeps the old position, from which the caller places the letter.
            FT_Outline_Translate(outline, -outBox.xMin, -outBox.yMin);
            if (FT_Outline_Get_Bitmap(_FTlibrary, outline, &bitmap) == 0) result = _outlineBuffer.data();
        }
    }
    FT_Done_Glyph(glyph);
    return result;
}

void FontFreeType::renderCharAt(unsigned char* dest, int posX, int posY, unsigned char* bitmap, long bitmapWidth,
                                long bitmapHeight) const {
    if (!dest || !bitmap || bitmapWidth <= 0 || bitmapHeight <= 0) return;
    const int w = static_cast<int>(bitmapWidth);
    const int h = static_cast<int>(bitmapHeight);
    if (_distanceFieldEnabled) {
        // The field comes back as a new array with a margin of DistanceMapSpread on each side,
        // hence the larger block copied and the delete[] after it. The position is that of the
        // margin's corner, not of the glyph itself.
        unsigned char* field = makeDistanceMap(bitmap, bitmapWidth, bitmapHeight);
        const int spread = 2 * DistanceMapSpread;
        copyIntoPage(dest, 1, posX, posY, field, w + spread, h + spread);
        delete[] field;
    } else if (_outlineSize > 0) {
        // Two bytes a pixel, matching the outline and glyph pairs built by getGlyphBitmap; the
        // page must have been allocated with the same pixel size.
        copyIntoPage(dest, 2, posX, posY, bitmap, w, h);
    } else {
        copyIntoPage(dest, 1, posX, posY, bitmap, w, h);
    }
}

}  // namespace stage
