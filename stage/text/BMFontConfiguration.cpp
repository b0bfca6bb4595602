/*
 * Turns a bitmap font description into glyph rectangles, offsets, kerning, padding and a page
 * image path, and caches the results by file name. A load first looks in the cache; on a miss,
 * create builds an object whose parseConfigFile picks the text or binary parser from the first
 * bytes. Both parsers fill the same members and hand back a newly allocated set of character ids,
 * which create either stores in the object or deletes. An empty set counts as failure there,
 * although the parsers themselves return it as a normal result.
 */
#include "stage/text/BMFontConfiguration.h"

#include "stage/foundation/Data.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Map.h"
#include "stage/platform/FileUtils.h"
#include "stage/text/FontAtlasCache.h"

#include <cstdio>
#include <cstring>

namespace stage {

namespace {

// Null until the first load and again after a purge, so it must be checked before use.
Map<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// Scans the piece of `line` that starts at `key` and runs to the next space (or the end
// of the line) with `format`, which begins with the key itself. A missing key leaves the
// output untouched.
template <class T>
void scanValue(const std::string& line, const char* key, const char* format, T* out) {
    // The equals sign in the key matters: "x=" cannot match inside "xoffset=". For "char id=65
    // x=12 y=3" and the key "x=", the piece is "x=12" and the format "x=%f" stores 12.
    const size_t start = line.find(key);
    if (start == std::string::npos) return;
    const size_t end = line.find(' ', start);
    const std::string piece = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::sscanf(piece.c_str(), format, out);
}

// Assembles little-endian bytes one by one, so neither the host's byte order nor the alignment of
// p matters: 0x34 0x12 gives 0x1234.
uint16_t readU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Reinterprets the 16 bits as signed: the bytes 0xFE 0xFF read as 0xFFFE and become -2.
int16_t readI16(const unsigned char* p) { return static_cast<int16_t>(readU16(p)); }
uint32_t readU32(const unsigned char* p) {
    // The bytes are widened to unsigned before shifting; a plain int would overflow when the top
    // byte is 0x80 or more.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// A line shorter than the prefix compares unequal, so no length check is needed.
bool beginsWith(const std::string& line, const char* prefix) { return line.compare(0, std::strlen(prefix), prefix) == 0; }

}  // namespace

BMFontConfiguration* BMFontConfiguration::create(const std::string& FNTfile) {
    auto* configuration = new BMFontConfiguration();
    std::set<unsigned int>* characters = configuration->parseConfigFile(FNTfile);
    if (!characters || characters->empty()) {
        // The set has not been handed to the object yet, so it is deleted here; deleting null does
        // nothing.
        delete characters;
        configuration->release();
        return nullptr;
    }
    // Ownership of the set passes to the object, whose destructor deletes it.
    configuration->_characterSet = characters;
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::~BMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    delete _characterSet;
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile) {
    FileUtils* files = FileUtils::getInstance();
    const Data data = files->getDataFromFile(files->fullPathForFilename(controlFile));
    if (data.isNull()) {
        log("BMFontConfiguration: error parsing FNTfile %s", controlFile.c_str());
        return nullptr;
    }
    const auto size = static_cast<unsigned long>(data.getSize());
    // The size test comes first so that memcmp never reads past a file shorter than three bytes.
    if (size >= 3 && std::memcmp(data.getBytes(), "BMF", 3) == 0)
        return parseBinaryConfigFile(data.getBytes(), size, controlFile);
    return parseTextConfigFile(std::string(reinterpret_cast<const char*>(data.getBytes()), size), controlFile);
}

void BMFontConfiguration::addCharacter(const _BMFontDef& definition, std::set<unsigned int>& characterSet) {
    // A repeated id is appended again here but kept once in the set, so the two can differ in
    // size.
    _fontDefDictionary.push_back(definition);
    characterSet.insert(definition.charID);
}

std::set<unsigned int>* BMFontConfiguration::parseTextConfigFile(const std::string& contents,
                                                                 const std::string& controlFile) {
    if (contents.empty()) return nullptr;
    auto* characterSet = new std::set<unsigned int>();
    size_t start = 0;
    while (start < contents.size()) {
        size_t end = contents.find('\n', start);
        if (end == std::string::npos) end = contents.size();
        const std::string line = contents.substr(start, end - start);
        // When the last line has no newline, end is the content size and start moves one past it,
        // which ends the loop.
        start = end + 1;

        // The order of the tests matters: "chars count=" also begins with "char", so it has to be
        // caught before the character branch or it would add a bogus character with id 0. Lines
        // that match no prefix are skipped.
        if (beginsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (beginsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (beginsWith(line, "page id")) {
            parseImageFileName(line, controlFile);
        } else if (beginsWith(line, "chars c")) {
            // the character count: not needed
        } else if (beginsWith(line, "char")) {
            // Fresh for each line, so a missing key keeps its default instead of the previous
            // character's value.
            _BMFontDef definition;
            parseCharacterDefinition(line, definition);
            addCharacter(definition, *characterSet);
        } else if (beginsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return characterSet;
}

void BMFontConfiguration::parseInfoArguments(const std::string& line) {
    const size_t start = line.find("padding=");
    if (start == std::string::npos) return;
    const size_t end = line.find(' ', start);
    const std::string piece = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // The text order is top, right, bottom, left, unlike the struct's field order:
    // "padding=1,2,3,4" sets left to 4. A shorter list sets only the leading values.
    std::sscanf(piece.c_str(), "padding=%d,%d,%d,%d", &_padding.top, &_padding.right, &_padding.bottom,
                &_padding.left);
}

void BMFontConfiguration::parseCommonArguments(const std::string& line) {
    // scaleW, scaleH and pages are not used: one page of any size.
    scanValue(line, "lineHeight=", "lineHeight=%d", &_commonHeight);
}

void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
    // The name is taken between quotes rather than up to a space, so it may contain spaces.
    // Without both quotes the atlas name stays as it was.
    const size_t open = line.find('"');
    if (open == std::string::npos) return;
    const size_t close = line.find('"', open + 1);
    if (close == std::string::npos) return;
    const std::string fileName = line.substr(open + 1, close - open - 1);
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(fileName, fntFile);
}

void BMFontConfiguration::parseCharacterDefinition(const std::string& line, _BMFontDef& characterDefinition) {
    scanValue(line, "id=", "id=%u", &characterDefinition.charID);
    scanValue(line, "x=", "x=%f", &characterDefinition.rect.origin.x);
    scanValue(line, "y=", "y=%f", &characterDefinition.rect.origin.y);
    scanValue(line, "width=", "width=%f", &characterDefinition.rect.size.width);
    scanValue(line, "height=", "height=%f", &characterDefinition.rect.size.height);
    // The conversion must match the field's type: %hd writes a short, where %d would write beyond
    // it.
    scanValue(line, "xoffset=", "xoffset=%hd", &characterDefinition.xOffset);
    scanValue(line, "yoffset=", "yoffset=%hd", &characterDefinition.yOffset);
    scanValue(line, "xadvance=", "xadvance=%hd", &characterDefinition.xAdvance);
}

void BMFontConfiguration::parseKerningEntry(const std::string& line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    scanValue(line, "first=", "first=%d", &first);
    scanValue(line, "second=", "second=%d", &second);
    scanValue(line, "amount=", "amount=%d", &amount);
    // A repeated pair overwrites the earlier amount. For first=65 second=86 the key is 65 * 65536
    // + 86 = 4259926.
    _kerningDictionary[kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second))] = amount;
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* pData, unsigned long size,
                                                                   const std::string& controlFile) {
    if (!pData || size < 4 || std::memcmp(pData, "BMF", 3) != 0) return nullptr;
    auto* characterSet = new std::set<unsigned int>();

    // After the magic and the version byte: blocks of type (u8), size (u32) and data.
    unsigned long pos = 4;
    // pos never exceeds size, so the unsigned subtraction cannot wrap; five bytes are the least
    // that hold a block's type and size.
    while (size - pos >= 5) {
        const unsigned char type = pData[pos];
        const uint32_t blockSize = readU32(pData + pos + 1);
        pos += 5;
        // Compared with the remainder rather than by adding to pos, since a huge blockSize could
        // overflow the sum.
        if (blockSize > size - pos) break;  // the block announces more than remains
        const unsigned char* block = pData + pos;
        // Advanced before the block is interpreted, so blocks of unknown type are simply skipped.
        pos += blockSize;

        if (type == 1) {
            // Info: the padding lies at bytes 7 to 10; a shorter block is corrupt.
            if (blockSize < 11) break;
            _padding.top = block[7];
            _padding.right = block[8];
            _padding.bottom = block[9];
            _padding.left = block[10];
        } else if (type == 2) {
            if (blockSize < 2) break;
            _commonHeight = readU16(block);
        } else if (type == 3) {
            // The first page's name, zero-terminated or ending with its block.
            const auto length = static_cast<size_t>(strnlen(reinterpret_cast<const char*>(block), blockSize));
            const std::string fileName(reinterpret_cast<const char*>(block), length);
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(fileName, controlFile);
        } else if (type == 4) {
            // Records take 20 bytes, and the division drops an incomplete one at the end: 50 bytes
            // give two records.
            for (uint32_t i = 0; i < blockSize / 20; ++i) {
                const unsigned char* record = block + static_cast<size_t>(i) * 20;
                _BMFontDef definition;
                definition.charID = readU32(record);
                definition.rect = Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8),
                                       readU16(record + 10));
                // Offsets and advance are signed, unlike the rectangle, because a glyph may start
                // left of the pen.
                definition.xOffset = readI16(record + 12);
                definition.yOffset = readI16(record + 14);
                definition.xAdvance = readI16(record + 16);
                addCharacter(definition, *characterSet);
            }
        } else if (type == 5) {
            for (uint32_t i = 0; i < blockSize / 10; ++i) {
                const unsigned char* record = block + static_cast<size_t>(i) * 10;
                // A record is two 32-bit ids followed by a signed 16-bit amount, ten bytes in all.
                _kerningDictionary[kerningKey(readU32(record), readU32(record + 4))] = readI16(record + 8);
            }
        }
    }
    return characterSet;
}

BMFontConfiguration* FNTConfigLoadFile(const std::string& file) {
    FontAtlasCache::installPurgeHooks();
    if (!s_configurations) s_configurations = new Map<std::string, BMFontConfiguration*>();
    BMFontConfiguration* configuration = s_configurations->at(file);
    if (configuration) return configuration;
    configuration = BMFontConfiguration::create(file);
    // Only successes are stored, so a file that failed is tried again on the next call.
    if (configuration) s_configurations->insert(file, configuration);
    return configuration;
}

void FNTConfigPurgeCache() {
    delete s_configurations;
    // Cleared so that the next load builds a new map. Code that keeps a configuration across a
    // purge needs its own reference to it.
    s_configurations = nullptr;
}

}  // namespace stage
