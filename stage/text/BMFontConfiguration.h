#pragma once

#include "stage/foundation/Ref.h"
#include "stage/foundation/math/Geometry.h"

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

// One character of a bitmap font.
struct _BMFontDef {
    unsigned int charID = 0;
    Rect rect;            // x, y, width, height in the page image, pixels, y from the top
    short xOffset = 0;    // from the pen to the glyph's left edge
    short yOffset = 0;    // from the line's top to the glyph's top
    short xAdvance = 0;   // pen advance
};

struct _BMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The description of a bitmap font, read from its text form (lines of key=value pairs)
// or its binary form (blocks after "BMF"): where each character lies in the page image,
// how to place it, the line height and the kerning of character pairs. Immutable once
// read. Only one page is supported.
class BMFontConfiguration : public Ref {
public:
    // Autoreleased, or null when the file is missing, empty, or yields no character.
    static BMFontConfiguration* create(const std::string& FNTfile);

    BMFontConfiguration() = default;
    ~BMFontConfiguration() override;

    // Reads the file (found through the search paths) in either form. Null when nothing
    // could be read; otherwise the ids of the characters read (owned by the caller).
    std::set<unsigned int>* parseConfigFile(const std::string& controlFile);
    // The two forms from memory; `controlFile` is the name page images are relative to.
    // Truncated or inconsistent blocks end the binary parse with what was read so far.
    std::set<unsigned int>* parseBinaryConfigFile(const unsigned char* pData, unsigned long size,
                                                  const std::string& controlFile);
    std::set<unsigned int>* parseTextConfigFile(const std::string& contents, const std::string& controlFile);

    // The lines of the text form.
    void parseInfoArguments(const std::string& line);
    void parseCommonArguments(const std::string& line);
    void parseImageFileName(const std::string& line, const std::string& fntFile);
    void parseCharacterDefinition(const std::string& line, _BMFontDef& characterDefinition);
    void parseKerningEntry(const std::string& line);

    void purgeFontDefDictionary() { _fontDefDictionary.clear(); }
    void purgeKerningDictionary() { _kerningDictionary.clear(); }

    // Every character in the order read (a repeated id appears again: the last one wins).
    const std::vector<_BMFontDef>& getFontDefDictionary() const { return _fontDefDictionary; }
    // Kerning amount by pair key (first << 16) | (second & 0xFFFF).
    const std::unordered_map<int, int>& getKerningDictionary() const { return _kerningDictionary; }
    static int kerningKey(unsigned int first, unsigned int second) {
        return static_cast<int>((first << 16) | (second & 0xFFFF));
    }
    int getCommonHeight() const { return _commonHeight; }
    const _BMFontPadding& getPadding() const { return _padding; }
    // Full path of the page image.
    const std::string& getAtlasName() const { return _atlasName; }
    // Null until a parse produced one.
    const std::set<unsigned int>* getCharacterSet() const { return _characterSet; }

private:
    void addCharacter(const _BMFontDef& definition, std::set<unsigned int>& characterSet);

    std::vector<_BMFontDef> _fontDefDictionary;
    int _commonHeight = 0;
    _BMFontPadding _padding;
    std::string _atlasName;
    std::unordered_map<int, int> _kerningDictionary;
    std::set<unsigned int>* _characterSet = nullptr;
};

// The configuration cached under exactly this name, loaded on first use; null when it
// cannot be read. The cache owns it (FontFNT::purgeCachedData empties the cache).
BMFontConfiguration* FNTConfigLoadFile(const std::string& file);
// Releases every cached configuration and deletes the cache.
void FNTConfigPurgeCache();

}  // namespace stage
