#pragma once

// Shared set-up of the text tests: a director on the headless GL context, DejaVu Sans
// for TrueType, bitmap-font descriptions written in either form, and GL read-back of
// atlas pages.

#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/Configuration.h"
#include "stage/scene/Director.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/Image.h"
#include "stage/platform/linux/SystemFont.h"
#include "stage/renderer/Texture2D.h"
#include "stage/text/FontAtlas.h"
#include "stage/text/FontFreeType.h"
#include "support/TempDir.h"
#include "support/gl/GLTest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace stage::test {

// The installed DejaVu Sans.
inline std::string dejaVuSans() { return SystemFont::systemFontFile(); }

// A DejaVu Sans atlas made outside the cache (the caller releases it), or null.
inline FontAtlas* dejaVuAtlas(int size, bool distanceField = false, int outline = 0) {
    FontFreeType* font =
        FontFreeType::create(dejaVuSans(), size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
    return font ? font->createFontAtlas() : nullptr;
}

// A director for the test (content scale 1 unless the test sets one), ended afterwards.
class TextGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Director::getInstance();
        Configuration::getInstance()->gatherGPUInfo();
    }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director* director = Director::getInstance();
        director->setContentScaleFactor(1.0f);
        director->end();
        director->mainLoop();
        Configuration::getInstance()->gatherGPUInfo();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// A bitmap-font description, written in the text or the binary form.
struct BMFontDescription {
    struct Char {
        uint32_t id;
        int x, y, width, height;
        int xoffset, yoffset, xadvance;
    };
    struct Kerning {
        uint32_t first, second;
        int amount;
    };
    int lineHeight = 0;
    int padding[4] = {0, 0, 0, 0};  // top, right, bottom, left
    std::string page;
    std::vector<Char> chars;
    std::vector<Kerning> kernings;

    std::string text() const {
        std::string s = "info face=\"Test\" size=16 bold=0 padding=" + std::to_string(padding[0]) + "," +
                        std::to_string(padding[1]) + "," + std::to_string(padding[2]) + "," +
                        std::to_string(padding[3]) + " spacing=1,1\n";
        s += "common lineHeight=" + std::to_string(lineHeight) + " base=12 scaleW=64 scaleH=64 pages=1\n";
        s += "page id=0 file=\"" + page + "\"\n";
        s += "chars count=" + std::to_string(chars.size()) + "\n";
        for (const Char& c : chars) {
            s += "char id=" + std::to_string(c.id) + " x=" + std::to_string(c.x) + " y=" + std::to_string(c.y) +
                 " width=" + std::to_string(c.width) + " height=" + std::to_string(c.height) +
                 " xoffset=" + std::to_string(c.xoffset) + " yoffset=" + std::to_string(c.yoffset) +
                 " xadvance=" + std::to_string(c.xadvance) + " page=0 chnl=15\n";
        }
        s += "kernings count=" + std::to_string(kernings.size()) + "\n";
        for (const Kerning& k : kernings)
            s += "kerning first=" + std::to_string(k.first) + " second=" + std::to_string(k.second) +
                 " amount=" + std::to_string(k.amount) + "\n";
        return s;
    }

    std::string binary() const {
        std::string s = "BMF";
        s += char(3);
        std::string info(14, '\0');  // size i16, flags, charset, stretchH u16, aa, padding x4, spacing x2
        info[0] = 16;
        for (int i = 0; i < 4; ++i) info[7 + i] = static_cast<char>(padding[i]);
        info += "Test";
        info += '\0';
        block(s, 1, info);
        std::string common(15, '\0');
        putU16(common, 0, lineHeight);
        block(s, 2, common);
        block(s, 3, page + '\0');
        std::string records;
        for (const Char& c : chars) {
            std::string r(20, '\0');
            putU32(r, 0, c.id);
            putU16(r, 4, c.x);
            putU16(r, 6, c.y);
            putU16(r, 8, c.width);
            putU16(r, 10, c.height);
            putU16(r, 12, c.xoffset);
            putU16(r, 14, c.yoffset);
            putU16(r, 16, c.xadvance);
            r[19] = 15;
            records += r;
        }
        block(s, 4, records);
        std::string pairs;
        for (const Kerning& k : kernings) {
            std::string r(10, '\0');
            putU32(r, 0, k.first);
            putU32(r, 4, k.second);
            putU16(r, 8, k.amount);
            pairs += r;
        }
        if (!kernings.empty()) block(s, 5, pairs);
        return s;
    }

    static void putU16(std::string& s, size_t at, int v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    }
    static void putU32(std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    static void block(std::string& s, int type, const std::string& data) {
        s += static_cast<char>(type);
        std::string size(4, '\0');
        putU32(size, 0, static_cast<uint32_t>(data.size()));
        s += size + data;
    }
};

// A small font: "A", "V" and "e" in a 64 x 64 sheet, with two kerning pairs.
inline BMFontDescription smallFont(const std::string& page = "sheet.png") {
    BMFontDescription d;
    d.lineHeight = 20;
    d.padding[0] = 1;
    d.padding[1] = 2;
    d.padding[2] = 3;
    d.padding[3] = 4;
    d.page = page;
    d.chars = {{65, 10, 20, 30, 40, -2, 5, 28}, {86, 0, 0, 8, 12, 0, 1, 9}, {101, 40, 2, 6, 9, 1, 4, 7}};
    d.kernings = {{65, 86, -3}, {86, 65, -2}};
    return d;
}

// Writes a w x h opaque white PNG.
inline bool writePNG(const std::string& path, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 4), 255);
    auto* image = new Image();
    const bool ok = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), w, h, 8) &&
                    image->saveToFile(path, false);
    image->release();
    return ok;
}

// The texture's pixels as read back from GL, `bytesPerPixel` (1: alpha, 2: luminance and
// alpha) a pixel, rows top first as the atlas stores them.
std::vector<unsigned char> readBackPage(Texture2D* texture, int width, int height, int bytesPerPixel);

}  // namespace stage::test
