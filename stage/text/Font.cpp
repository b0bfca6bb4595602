/*
 * Keeps the choice of characters a font offers for rendering ahead of time: one of two built-in
 * sets or a private copy of a caller's string. setCurrentGlyphCollection replaces both the
 * collection and the copy, and getCurrentGlyphCollection reads them back, with the copy taking
 * precedence. The copy belongs to the font and is freed on the next set or in the destructor.
 */
#include "stage/text/Font.h"

#include <cstring>

namespace stage {

const char* Font::_glyphNEHE =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~ ";

// UTF-8 text: the characters beyond ASCII take two bytes each, so the 189 characters fill 283
// bytes, and a byte index is not a character index.
const char* Font::_glyphASCII =
    "\"!#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "\xC2\xA1\xC2\xA2\xC2\xA3\xC2\xA4\xC2\xA5\xC2\xA6\xC2\xA7\xC2\xA8\xC2\xA9\xC2\xAA\xC2\xAB\xC2\xAC"
    "\xC2\xAD\xC2\xAE\xC2\xAF\xC2\xB0\xC2\xB1\xC2\xB2\xC2\xB3\xC2\xB4\xC2\xB5\xC2\xB6\xC2\xB7\xC2\xB8"
    "\xC2\xB9\xC2\xBA\xC2\xBB\xC2\xBC\xC2\xBD\xC2\xBE\xC2\xBF\xC3\x80\xC3\x81\xC3\x82\xC3\x83\xC3\x84"
    "\xC3\x85\xC3\x86\xC3\x87\xC3\x88\xC3\x89\xC3\x8A\xC3\x8B\xC3\x8C\xC3\x8D\xC3\x8E\xC3\x8F\xC3\x90"
    "\xC3\x91\xC3\x92\xC3\x93\xC3\x94\xC3\x95\xC3\x96\xC3\x97\xC3\x98\xC3\x99\xC3\x9A\xC3\x9B\xC3\x9C"
    "\xC3\x9D\xC3\x9E\xC3\x9F\xC3\xA0\xC3\xA1\xC3\xA2\xC3\xA3\xC3\xA4\xC3\xA5\xC3\xA6\xC3\xA7\xC3\xA8"
    "\xC3\xA9\xC3\xAA\xC3\xAB\xC3\xAC\xC3\xAD\xC3\xAE\xC3\xAF\xC3\xB0\xC3\xB1\xC3\xB2\xC3\xB3\xC3\xB4"
    "\xC3\xB5\xC3\xB6\xC3\xB7\xC3\xB8\xC3\xB9\xC3\xBA\xC3\xBB\xC3\xBC\xC3\xBD\xC3\xBE"
    " ";

Font::~Font() { delete[] _customGlyphs; }

const char* Font::getCurrentGlyphCollection() const {
    if (_customGlyphs) return _customGlyphs;
    switch (_usedGlyphs) {
    case GlyphCollection::NEHE:
        return _glyphNEHE;
    case GlyphCollection::ASCII:
        return _glyphASCII;
    // Reached by DYNAMIC and also by CUSTOM when no string was given, so callers must be ready for
    // null.
    default:
        return nullptr;
    }
}

// A custom string obtained earlier from getCurrentGlyphCollection is no longer valid after this
// call, whatever the new collection is.
void Font::setCurrentGlyphCollection(GlyphCollection glyphs, const char* customGlyphs) {
    delete[] _customGlyphs;
    // Cleared at once because the copy below is conditional: a stale pointer would be returned
    // ahead of the built-in sets and freed a second time later.
    _customGlyphs = nullptr;
    if ((glyphs == GlyphCollection::DYNAMIC || glyphs == GlyphCollection::CUSTOM) && customGlyphs) {
        const size_t length = std::strlen(customGlyphs);
        // Room for the text and two terminators: "AB" takes four bytes, A, B, 0, 0.
        _customGlyphs = new char[length + 2];
        std::memcpy(_customGlyphs, customGlyphs, length);
        _customGlyphs[length] = 0;
        _customGlyphs[length + 1] = 0;
    }
    _usedGlyphs = glyphs;
}

}  // namespace stage
