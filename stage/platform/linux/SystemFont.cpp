// System fonts: see SystemFont.h for what this stand-in covers.
#include "stage/platform/linux/SystemFont.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <strings.h>
#include <unordered_map>

namespace stage {

namespace {

// FreeType and fontconfig, opened on first use. FreeType is closed at exit; fontconfig is
// left open, as its shutdown asserts while any other part of the process (another thread,
// the account kit's text layout) still holds a font pattern.
struct FontLibraries {
    FT_Library freetype = nullptr;
    bool fontconfig = false;

    FontLibraries() {
        if (FT_Init_FreeType(&freetype) != 0) freetype = nullptr;
        fontconfig = FcInit() == FcTrue;
    }
    ~FontLibraries() {
        if (freetype) FT_Done_FreeType(freetype);
    }
};

FontLibraries& libraries() {
    static FontLibraries libs;
    return libs;
}

// The next code point of UTF-8 text; malformed bytes read as U+FFFD one byte at a time.
uint32_t nextCodePoint(const unsigned char*& p) {
    unsigned char c = *p++;
    if (c < 0x80) return c;
    // Counts the continuation bytes the lead byte promises; a continuation byte met where a lead
    // byte should be gives -1 and is skipped alone.
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Drops the length bits of the lead byte: the mask is 0x1F with one extra byte, 0x0F with two
    // and 0x07 with three. The bytes C3 A9 give 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    uint32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The terminating zero is no continuation byte either, so a sequence cut short by the end
        // of the text stops here without stepping past it.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

std::string baseName(const std::string& name) {
    std::string base = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

bool hasFontExtension(const std::string& name) {
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    return strcasecmp(ext.c_str(), "ttf") == 0 || strcasecmp(ext.c_str(), "otf") == 0 ||
           strcasecmp(ext.c_str(), "ttc") == 0;
}

// fontconfig's face of `family`; "" when it has none of that family.
std::string matchFontconfigFamily(const std::string& family) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match) {
        // fontconfig always offers something; only a face of the family asked for counts.
        FcChar8* matchedFamily = nullptr;
        FcChar8* path = nullptr;
        bool sameFamily = false;
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &matchedFamily) == FcResultMatch; ++i) {
            if (strcasecmp(reinterpret_cast<const char*>(matchedFamily), family.c_str()) == 0) sameFamily = true;
        }
        // The path belongs to the match, so it is copied before that pattern is destroyed.
        if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace

// One opened face at one size, which load() sets before sharing it; the cached advances hold only
// for that size. The last font or table entry to let go of it closes it.
struct SystemFont::Face {
    FT_Face face = nullptr;
    // Advances of the glyphs laid out so far: loading a hinted glyph runs its
    // instructions, and labels lay their text out again at every change.
    std::unordered_map<unsigned int, float> advances;
    ~Face() {
        if (face) FT_Done_Face(face);
    }
};

SystemFont::SystemFont() = default;
SystemFont::~SystemFont() = default;

std::string SystemFont::findInstalledFamily(const std::string& family) {
    if (family.empty() || !libraries().fontconfig) return "";
    // A match costs milliseconds and every change of a label's text or size asks again:
    // the answer for a family is kept for the run (fonts are not installed meanwhile).
    static std::mutex cacheLock;
    // Holds the empty answers too, so that a family that is not installed is not searched for
    // again at each label change.
    static std::unordered_map<std::string, std::string> matched;
    {
        std::lock_guard<std::mutex> hold(cacheLock);
        const auto found = matched.find(family);
        if (found != matched.end()) return found->second;
    }
    // Matched without the lock, so a slow search does not hold up other threads. Two threads may
    // search for the same new family at once; emplace keeps the first answer.
    const std::string file = matchFontconfigFamily(family);
    std::lock_guard<std::mutex> hold(cacheLock);
    if (matched.size() < 256) matched.emplace(family, file);
    return file;
}

std::string SystemFont::systemFontFile() {
    static const std::string file = findInstalledFamily("DejaVu Sans");
    return file;
}

// Tries the named file, the installed family and the system font in that order, and keeps the
// first that opens at this size. The former face is dropped first, so after a failure layout()
// returns an empty layout and drawing does nothing. Layouts made earlier belong to the old face
// and must be made again.
bool SystemFont::load(const std::string& fontName, float size) {
    _face.reset();
    _file.clear();
    // Written as a negation so that a NaN size is refused as well.
    if (!libraries().freetype || !(size > 0)) return false;

    std::vector<std::string> candidates;
    // A font shipped with the game is named by its file.
    if (hasFontExtension(fontName) && FileUtils::getInstance()->isFileExist(fontName))
        candidates.push_back(FileUtils::getInstance()->fullPathForFilename(fontName));
    candidates.push_back(findInstalledFamily(baseName(fontName)));
    candidates.push_back(systemFontFile());

    // Opening a face and setting its size cost milliseconds, and labels reload their font
    // at every change of text or size: the faces opened are kept for the thread (a face
    // must not be used by two threads at once), a few dozen at most.
    thread_local std::map<std::pair<std::string, long>, std::shared_ptr<Face>> opened;
    // FreeType's sizes count 64 units to the pixel: 12.5 pixels give 800. Sizes that round to the
    // same unit share a face.
    const long size64 = std::lround(size * 64);
    for (const std::string& file : candidates) {
        if (file.empty()) continue;
        const auto key = std::make_pair(file, size64);
        const auto found = opened.find(key);
        if (found != opened.end()) {
            _face = found->second;
            _file = file;
            _size = size;
            return true;
        }
        // Owned from the start, so moving on to the next candidate after a failure also closes the
        // face.
        std::shared_ptr<Face> face(new Face);
        if (FT_New_Face(libraries().freetype, file.c_str(), 0, &face->face) != 0) continue;
        FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
        // At 72 dots per inch a point is a pixel, so the size is in pixels; a width of 0 means the
        // same as the height.
        if (FT_Set_Char_Size(face->face, 0, static_cast<FT_F26Dot6>(size64), 72, 72) != 0) continue;
        // Only the table's references go: fonts still in use keep their faces through their own
        // shared pointers.
        if (opened.size() >= 32) opened.clear();
        opened.emplace(key, face);
        _face = std::move(face);
        _file = file;
        _size = size;
        return true;
    }
    log("SystemFont: no font for \"%s\" and no system font", fontName.c_str());
    return false;
}

// Decodes the text into paragraphs of glyphs with their advances, then cuts each paragraph into
// lines. The text must end with a zero byte. Empty text still gives one empty line, and "a\n"
// gives two.
SystemFont::Layout SystemFont::layout(const char* utf8, float maxWidth) const {
    Layout out;
    if (!_face) return out;
    FT_Face face = _face->face;
    const FT_Size_Metrics& metrics = face->size->metrics;
    out.ascender = std::ceil(static_cast<float>(metrics.ascender) / 64.0f);
    // The metrics are in 64ths of a pixel and the descender is negative below the baseline: 950
    // and -250 give 15 + 4 = 19 pixels.
    out.lineHeight = out.ascender + std::ceil(static_cast<float>(-metrics.descender) / 64.0f);

    struct Item {
        uint32_t codePoint;
        unsigned int index;
        float advance;
    };
    auto& advances = _face->advances;
    auto advanceOf = [face, &advances](unsigned int index) {
        const auto known = advances.find(index);
        if (known != advances.end()) return known->second;
        const float advance =
            FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ? 0.0f : static_cast<float>(face->glyph->advance.x) / 64.0f;
        advances.emplace(index, advance);
        return advance;
    };
    auto kerning = [face](unsigned int left, unsigned int right) {
        // Index 0 is both the start of a line and a glyph the face lacks; neither is kerned.
        if (!FT_HAS_KERNING(face) || !left || !right) return 0.0f;
        FT_Vector delta{};
        FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &delta);
        return static_cast<float>(delta.x) / 64.0f;
    };

    // Split into paragraphs, each into items.
    std::vector<std::vector<Item>> paragraphs(1);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p;) {
        uint32_t cp = nextCodePoint(p);
        if (cp == '\n') {
            paragraphs.emplace_back();
            continue;
        }
        if (cp == '\r') continue;
        unsigned int index = FT_Get_Char_Index(face, cp);
        paragraphs.back().push_back({cp, index, advanceOf(index)});
    }

    // Places the glyphs from begin up to end, each moved by the kerning with the one before. The
    // width leaves out trailing spaces, so centred and right-aligned lines sit by their visible
    // text.
    auto emitLine = [&](const std::vector<Item>& items, size_t begin, size_t end) {
        // Trailing spaces take no room.
        while (end > begin && items[end - 1].codePoint == ' ') --end;
        Line line;
        float pen = 0;
        unsigned int previous = 0;
        for (size_t i = begin; i < end; ++i) {
            pen += kerning(previous, items[i].index);
            line.glyphs.push_back({items[i].index, pen});
            pen += items[i].advance;
            previous = items[i].index;
        }
        line.width = pen;
        out.width = std::max(out.width, pen);
        out.lines.push_back(std::move(line));
    };

    for (const auto& items : paragraphs) {
        size_t lineStart = 0;
        size_t i = 0;
        float width = 0;
        size_t lastBreak = SIZE_MAX;  // index just after the last space on this line
        while (i < items.size()) {
            if (i == lineStart && items[i].codePoint == ' ' && lineStart != 0) {
                // Spaces that open a wrapped line are dropped.
                ++lineStart;
                ++i;
                continue;
            }
            float w = items[i].advance;
            // A space never forces a break; it may hang over the edge, and emitLine trims it.
            // Requiring i > lineStart keeps at least one glyph on a line, so the loop moves on
            // even when a glyph is wider than the box.
            if (width + w > maxWidth && i > lineStart && items[i].codePoint != ' ') {
                // Breaks after the last space, or before this glyph when the line has none. With
                // advances of 10 and a width of 45, "ab cde" overflows at d (50), goes back to
                // index 3, and gives "ab" and "cde".
                size_t breakAt = (lastBreak != SIZE_MAX && lastBreak > lineStart) ? lastBreak : i;
                emitLine(items, lineStart, breakAt);
                lineStart = i = breakAt;
                width = 0;
                lastBreak = SIZE_MAX;
                continue;
            }
            width += w;
            if (items[i].codePoint == ' ') lastBreak = i + 1;
            ++i;
        }
        emitLine(items, lineStart, items.size());
    }
    out.height = out.lineHeight * static_cast<float>(out.lines.size());
    return out;
}

void SystemFont::drawFill(Canvas& canvas, const Layout& layout, float left, float top, float boxWidth, HAlign align,
                          float r, float g, float b) const {
    draw(canvas, layout, left, top, boxWidth, align, 0, r, g, b);
}

void SystemFont::drawStroke(Canvas& canvas, const Layout& layout, float left, float top, float boxWidth,
                            HAlign align, float strokeSize, float r, float g, float b) const {
    // draw() takes a stroke size of 0 as a request to fill, so an empty stroke must stop here.
    if (strokeSize > 0) draw(canvas, layout, left, top, boxWidth, align, strokeSize, r, g, b);
}

// Lays each glyph's coverage over the canvas, from its plain bitmap when filling and from a
// stroked copy of its outline otherwise. The layout must come from this font as now loaded: glyph
// indices mean nothing in another face.
void SystemFont::draw(Canvas& canvas, const Layout& layout, float left, float top, float boxWidth, HAlign align,
                      float strokeSize, float r, float g, float b) const {
    if (!_face) return;
    FT_Face face = _face->face;
    FT_Stroker stroker = nullptr;
    // The stroker takes a radius in 64ths of a pixel, hence the factor 32: a 4-pixel pen gives
    // 128, which is 2 pixels.
    if (strokeSize > 0) {
        if (FT_Stroker_New(libraries().freetype, &stroker) != 0) return;
        // The pen is centred on the outline: half of it on each side.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(strokeSize * 32), FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
    }

    // Adds the colour times its coverage to what the canvas keeps. White at coverage 128 over
    // opaque black gives 128 in each colour and 128 + 127 = 255 in alpha. Pixels outside the
    // canvas are skipped, so text may run over its edges.
    auto blend = [&](const FT_Bitmap& bitmap, int originX, int originY) {
        for (unsigned int row = 0; row < bitmap.rows; ++row) {
            int y = originY + static_cast<int>(row);
            if (y < 0 || y >= canvas.height) continue;
            const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
            for (unsigned int col = 0; col < bitmap.width; ++col) {
                int x = originX + static_cast<int>(col);
                if (x < 0 || x >= canvas.width || src[col] == 0) continue;
                float a = static_cast<float>(src[col]) / 255.0f;
                unsigned char* dst = canvas.rgba + (static_cast<size_t>(y) * static_cast<size_t>(canvas.width) +
                                                    static_cast<size_t>(x)) * 4;
                const float keep = 1.0f - a;
                dst[0] = static_cast<unsigned char>(std::lround(r * a * 255.0f + dst[0] * keep));
                dst[1] = static_cast<unsigned char>(std::lround(g * a * 255.0f + dst[1] * keep));
                dst[2] = static_cast<unsigned char>(std::lround(b * a * 255.0f + dst[2] * keep));
                dst[3] = static_cast<unsigned char>(std::lround(a * 255.0f + dst[3] * keep));
            }
        }
    };

    for (size_t lineIndex = 0; lineIndex < layout.lines.size(); ++lineIndex) {
        const Line& line = layout.lines[lineIndex];
        float lineX = left;
        if (align == HAlign::Right)
            lineX = left + boxWidth - line.width;
        else if (align == HAlign::Center)
            lineX = left + (boxWidth - line.width) / 2;
        // Rounded once for the line, so all its glyphs share one baseline row. With top 10, line
        // height 19 and ascender 15, the second line's baseline is row 44.
        const int baseline = static_cast<int>(std::lround(top + layout.lineHeight * static_cast<float>(lineIndex) +
                                                          layout.ascender));
        for (const Glyph& glyph : line.glyphs) {
            const int penX = static_cast<int>(std::lround(lineX + glyph.x));
            if (!stroker) {
                if (FT_Load_Glyph(face, glyph.index, FT_LOAD_RENDER) != 0) continue;
                // The bitmap lives in the face's glyph slot, which the next load overwrites, so it
                // is blended at once. bitmap_top counts upwards from the baseline while rows count
                // downwards, hence the subtraction.
                blend(face->glyph->bitmap, penX + face->glyph->bitmap_left, baseline - face->glyph->bitmap_top);
                continue;
            }
            // The stroker works on outlines, so a bitmap embedded in the font must not be loaded
            // instead.
            if (FT_Load_Glyph(face, glyph.index, FT_LOAD_NO_BITMAP) != 0) continue;
            FT_Glyph outline = nullptr;
            if (FT_Get_Glyph(face->glyph, &outline) != 0) continue;
            // Each successful step frees its input and puts its result in outline, while a failed
            // one leaves what was there, so the single FT_Done_Glyph below suits every case.
            if (outline->format == FT_GLYPH_FORMAT_OUTLINE && FT_Glyph_Stroke(&outline, stroker, 1) == 0 &&
                FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(outline);
                blend(bitmapGlyph->bitmap, penX + bitmapGlyph->left, baseline - bitmapGlyph->top);
            }
            FT_Done_Glyph(outline);
        }
    }
    if (stroker) FT_Stroker_Done(stroker);
}

}  // namespace stage
