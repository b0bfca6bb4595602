#pragma once

// Particle systems under test: deterministic emitters (every variance 0), property lists
// and images written by the tests themselves, and the drawing fixture of the scene tests
// (a 16 x 16 surface, one point per pixel).
#include "scene/DrawingTestSupport.h"
#include "stage/foundation/Value.h"
#include "stage/particles/ParticleBatchNode.h"
#include "stage/particles/ParticleSystemQuad.h"
#include "stage/platform/PropertyList.h"
#include "support/TempDir.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <string>

namespace stage::test {

// A quad system of `total` particles that emits `rate` a second, each living `life`
// seconds, born at the emitter origin with no speed; everything else 0.
inline ParticleSystemQuad* steadySystem(int total, float rate, float life) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(total);
    EXPECT_NE(system, nullptr);
    system->setEmissionRate(rate);
    system->setLife(life);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setStartColor(Color4F(1, 1, 1, 1));
    system->setEndColor(Color4F(1, 1, 1, 1));
    system->setStartSize(2);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    return system;
}

// The centre of a particle's unrotated quad.
inline Vec2 quadCentre(const V3F_C4B_T2F_Quad& quad) {
    return Vec2((quad.bl.vertices.x + quad.tr.vertices.x) / 2, (quad.bl.vertices.y + quad.tr.vertices.y) / 2);
}

// The whole of `bytes` compressed as a zlib stream (gzip = false) or a gzip member.
inline std::string compressed(const std::string& bytes, bool gzip) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline std::string base64(const std::string& bytes) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned(uint8_t(bytes[i])) << 16) | (unsigned(uint8_t(bytes[i + 1])) << 8) |
                           uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(v >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = unsigned(uint8_t(bytes[i])) << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (unsigned(uint8_t(bytes[i])) << 16) | (unsigned(uint8_t(bytes[i + 1])) << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// The bytes of a w x h PNG file coloured by `color` (first row = top), made through a
// temporary file.
inline std::string pngBytes(int w, int h, const std::function<Color4B(int, int)>& color) {
    TempDir dir;
    Image* image = makeTestImage(w, h, color);
    EXPECT_NE(image, nullptr);
    if (image == nullptr) return std::string();
    const std::string path = dir.file("made.png");
    EXPECT_TRUE(image->saveToFile(path, false));
    image->release();
    return readFile(path);
}

// A gravity-mode list of `maxParticles` that emits one still particle of size 4 and
// colour white at the list's position (8, 8), living 10 s.
inline ValueMap stillDotList(int maxParticles = 1) {
    ValueMap list;
    list["maxParticles"] = Value(maxParticles);
    list["duration"] = Value(-1.0);
    list["particleLifespan"] = Value(10.0);
    list["startParticleSize"] = Value(4.0);
    list["finishParticleSize"] = Value(-1.0);
    for (const char* key : {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha", "finishColorRed",
                            "finishColorGreen", "finishColorBlue", "finishColorAlpha"})
        list[key] = Value(1.0);
    list["sourcePositionx"] = Value(8.0);
    list["sourcePositiony"] = Value(8.0);
    list["emitterType"] = Value(0);
    list["blendFuncSource"] = Value(1);
    list["blendFuncDestination"] = Value(771);
    return list;
}

inline bool writeList(const std::string& path, const ValueMap& list) {
    return writeFile(path, PropertyList::writeDictionary(list));
}

}  // namespace stage::test
