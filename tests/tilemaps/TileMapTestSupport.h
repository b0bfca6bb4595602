#pragma once

// Maps written by the tile map tests: TMX text in every layer encoding, tile sheets saved
// as PNG files and TGA map images, in a temporary folder.
#include "scene/DrawingTestSupport.h"
#include "support/TempDir.h"
#include "support/TestImage.h"

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace stage::test {

const Color4B kSheetRed(255, 0, 0, 255);
const Color4B kSheetGreen(0, 255, 0, 255);
const Color4B kSheetBlue(0, 0, 255, 255);
const Color4B kSheetWhite(255, 255, 255, 255);

inline Pixel pixelOf(const Color4B& c) {
    return Pixel{c.r, c.g, c.b, c.a};
}

inline std::string base64(const std::string& bytes) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const uint32_t n = uint8_t(bytes[i]) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const uint32_t n = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

// GIDs as little-endian bytes.
inline std::string gidBytes(const std::vector<uint32_t>& gids) {
    std::string bytes;
    for (uint32_t gid : gids)
        for (int shift : {0, 8, 16, 24}) bytes += static_cast<char>((gid >> shift) & 0xff);
    return bytes;
}

// A zlib stream (windowBits 15) or a gzip member (31) of `size` zero bytes, made a
// megabyte at a time: a small stream that inflates to far more than a layer holds.
inline std::string deflatedZeros(size_t size, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_RLE);
    const std::string zeros(1 << 20, '\0');
    std::string out;
    unsigned char buffer[1 << 16];
    size_t left = size;
    do {
        const size_t n = left < zeros.size() ? left : zeros.size();
        left -= n;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(n);
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, left == 0 ? Z_FINISH : Z_NO_FLUSH);
            out.append(reinterpret_cast<char*>(buffer), sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    return out;
}

// A zlib stream (windowBits 15) or a gzip member (31).
inline std::string deflated(const std::string& bytes, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A zstd frame (with its checksum) holding the eight GIDs 0 2 2 0 1 1 1 1, in base64: a
// compression the reader does not inflate. The bundled game's res/maps/zstd.tmx holds
// the same frame.
inline const char* const kZstdFrameBase64 = "KLUv/QBYhQAAMAAAAAACAQMAuxZgwZnTAg==";

// A "data" element of base64 text under the compression named.
inline std::string compressedDataElement(const std::string& compression, const std::string& base64Text) {
    return "<data encoding=\"base64\" compression=\"" + compression + "\">" + base64Text + "</data>";
}

enum class Encoding { Xml, Base64, Zlib, Gzip, Csv };

inline const char* encodingName(Encoding e) {
    switch (e) {
        case Encoding::Xml: return "xml";
        case Encoding::Base64: return "base64";
        case Encoding::Zlib: return "zlib";
        case Encoding::Gzip: return "gzip";
        case Encoding::Csv: return "csv";
    }
    return "?";
}

// A "data" element holding the GIDs in that encoding.
inline std::string dataElement(Encoding e, const std::vector<uint32_t>& gids) {
    switch (e) {
        case Encoding::Xml: {
            std::string s = "<data>";
            for (uint32_t gid : gids) s += "<tile gid=\"" + std::to_string(gid) + "\"/>";
            return s + "</data>";
        }
        case Encoding::Base64:
            return "<data encoding=\"base64\">\n   " + base64(gidBytes(gids)) + "\n  </data>";
        case Encoding::Zlib:
            return compressedDataElement("zlib", base64(deflated(gidBytes(gids), 15)));
        case Encoding::Gzip:
            return compressedDataElement("gzip", base64(deflated(gidBytes(gids), 31)));
        case Encoding::Csv: {
            std::string s = "<data encoding=\"csv\">\n";
            for (size_t i = 0; i < gids.size(); ++i) s += (i ? "," : "") + std::to_string(gids[i]) + (i % 4 == 3 ? "\n" : "");
            return s + "</data>";
        }
    }
    return "";
}

inline std::string layerElement(const std::string& name, int w, int h, const std::string& data,
                                const std::string& extra = "") {
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"" +
           extra + ">" + data + "</layer>";
}

inline std::string tilesetElement(const std::string& image, int firstGid, int tileW, int tileH, int imageW, int imageH) {
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"sheet\" tilewidth=\"" + std::to_string(tileW) +
           "\" tileheight=\"" + std::to_string(tileH) + "\"><image source=\"" + image + "\" width=\"" +
           std::to_string(imageW) + "\" height=\"" + std::to_string(imageH) + "\"/></tileset>";
}

inline std::string mapDocument(const std::string& orientation, int w, int h, int tileW, int tileH,
                               const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" tilewidth=\"" +
           std::to_string(tileW) + "\" tileheight=\"" + std::to_string(tileH) + "\">" + body + "</map>";
}

// A 2 x 2 sheet of w x h tiles: GID 1 red, 2 green, 3 blue, 4 split in quadrants (white
// top left, red top right, green bottom left, blue bottom right). Saved as PNG.
inline void writeSheet(const std::string& path, int w, int h) {
    Image* image = makeTestImage(2 * w, 2 * h, [w, h](int x, int y) {
        const int tx = x / w, ty = y / h;
        if (ty == 0) return tx == 0 ? kSheetRed : kSheetGreen;
        if (tx == 0) return kSheetBlue;
        const bool right = x % w >= w / 2, bottom = y % h >= h / 2;
        if (!bottom) return right ? kSheetRed : kSheetWhite;
        return right ? kSheetBlue : kSheetGreen;
    });
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(image->saveToFile(path, false));
    image->release();
}

// An uncompressed TGA of `depth` bits per pixel, rows given bottom first as `pixels`
// (depth / 8 bytes each, red first).
inline std::string tgaFile(int w, int h, int depth, const std::vector<uint8_t>& pixels) {
    std::string s(18, '\0');
    s[2] = depth == 8 ? 3 : 2;  // grey or true colour
    s[12] = static_cast<char>(w & 0xff);
    s[13] = static_cast<char>(w >> 8);
    s[14] = static_cast<char>(h & 0xff);
    s[15] = static_cast<char>(h >> 8);
    s[16] = static_cast<char>(depth);
    const int bytes = depth / 8;
    for (size_t i = 0; i + bytes <= pixels.size(); i += bytes) {
        if (bytes >= 3) {
            // Stored blue first.
            s += static_cast<char>(pixels[i + 2]);
            s += static_cast<char>(pixels[i + 1]);
            s += static_cast<char>(pixels[i]);
            if (bytes == 4) s += static_cast<char>(pixels[i + 3]);
        } else {
            for (int b = 0; b < bytes; ++b) s += static_cast<char>(pixels[i + b]);
        }
    }
    return s;
}

// Draws maps whose tile sheet "sheet.png" (4 x 4 tiles, see writeSheet) lies in a fresh
// folder; maps read from text resolve their paths against it.
class TileMapDrawTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        writeSheet(dir.file("sheet.png"), 4, 4);
    }

    static std::string sheetTileset(int firstGid = 1) { return tilesetElement("sheet.png", firstGid, 4, 4, 8, 8); }

    // The pixel at the centre of quadrant (qx, qy) of a 4 x 4 cell whose lower left corner
    // is at (x, y) on the surface; qx 0 left, qy 0 top.
    static Pixel quadrantPixel(int x, int y, int qx, int qy) { return readPixel(x + 1 + 2 * qx, y + 3 - 2 * qy); }

    TempDir dir;
};

}  // namespace stage::test
