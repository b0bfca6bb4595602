/*
 * Turns a tree of plain structs into the bytes of one document. A test fills the public fields and
 * calls build(), which walks the sequences and then the node tree, appends everything to one byte
 * vector and puts the header in front last. Property and keyframe values are functions run during
 * that walk, so their bytes and strings land in document order. Nothing checks the model against
 * itself: a type and a value that do not match go out as given.
 */
#pragma once

// Builds builder documents (".sbi") in memory for tests and fuzz seeds: the inverse of
// the reader's primitive reads, plus a small model of sequences and node records.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace stage::test {

// Bytes with the document's primitive encodings.
class SbiBytes {
public:
    std::vector<unsigned char> bytes;

    void byte(unsigned char value) { bytes.push_back(value); }
    void boolean(bool value) { byte(value ? 1 : 0); }

    // Elias gamma, bits from the least significant bit of each byte, ended at a byte boundary:
    // n zero bits, a one bit, then m's n lower digits from the highest (0 is written as 1).
    void gamma(uint64_t m) {
        // n is the position of the highest one bit, so the leading zeros tell how many digits
        // follow the first. With m = 5 (binary 101) n is 2, bits 2 and 4 of the byte are set, and
        // the result is the single byte 0x14.
        int n = 0;
        while ((m >> (n + 1)) != 0) ++n;
        unsigned char out = 0;
        int at = n % 8;  // the zero bits fill whole bytes first
        for (int z = 0; z < n / 8; ++z) byte(0);
        for (int i = n; i >= 0; --i) {
            if (i == n || ((m >> i) & 1)) out |= static_cast<unsigned char>(1u << at);
            if (++at == 8) {
                byte(out);
                out = 0;
                at = 0;
            }
        }
        // A partly filled byte goes out even when it is zero, since its zero bits may be digits: m
        // = 256 gives 00 01 00. Digits that end exactly on a byte boundary add nothing here.
        if (at != 0) byte(out);
    }
    // gamma() cannot tell 0 from 1, hence the shift by one: 0 goes as 1, 4 as 5. Widening before
    // the addition keeps 0xffffffff from wrapping to 0.
    void uint(uint32_t value) { gamma(static_cast<uint64_t>(value) + 1); }
    // Positive numbers take the odd codes from 3 up, negative ones the even codes, and 0 is left
    // with code 1: 1 gives 3, -1 gives 2, 2 gives 5. In 64 bits, negating the smallest int32_t
    // cannot overflow.
    void sint(int32_t value) {
        int64_t v = value;
        gamma(v > 0 ? static_cast<uint64_t>(v) * 2 + 1 : static_cast<uint64_t>(-v) * 2);
    }
    // The shortest tag for the value: 0, 1, -1 and 0.5 have their own, whole numbers go as
    // a signed integer, the rest as four raw bytes behind tag 5.
    void real(float value) {
        if (value == 0.0f && !std::signbit(value)) return byte(0);
        if (value == 1.0f) return byte(1);
        if (value == -1.0f) return byte(2);
        if (value == 0.5f) return byte(3);
        // The range test first: converting a float beyond int (or not a number) is undefined.
        if (std::abs(value) < 1e9f && value == static_cast<float>(static_cast<int32_t>(value))) {
            // For example, 3.0 becomes tag 4 and the one byte 0x1c.
            byte(4);
            return sint(static_cast<int32_t>(value));
        }
        rawReal(value, 5);
    }
    // Least significant byte first, whatever the host's order: 0.25 behind tag 5 gives 05 00 00 80
    // 3e. No short form is tried, so a caller can force the long form of a value that real() would
    // shorten, such as 1.
    void rawReal(float value, unsigned char tag) {
        byte(tag);
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 4; ++i) byte(static_cast<unsigned char>(bits >> (8 * i)));
    }
    // The length counts bytes, not characters, and goes high byte first, unlike rawReal(): "ab"
    // gives 00 02 61 62. It has 16 bits, so the text must stay within 65535 bytes.
    void utf8(const std::string& text) {
        byte(static_cast<unsigned char>(text.size() >> 8));
        byte(static_cast<unsigned char>(text.size() & 0xff));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    void append(const std::vector<unsigned char>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
};

// One document under construction. Strings named by str() are collected into the string
// table in order of first use.
class SbiWriter {
public:
    using Value = std::function<void(SbiWriter&)>;

    struct Keyframe {
        float time = 0.0f;
        int easing = 1;
        float easingOpt = 0.0f;
        Value value;
    };
    struct Animated {
        std::string name;
        int type = 0;
        std::vector<Keyframe> keyframes;
    };
    struct Timeline {
        int sequenceId = 0;
        std::vector<Animated> properties;
    };
    // The value's bytes follow the platform byte with no length of their own, so the value has to
    // write exactly what the type calls for; otherwise everything behind it is shifted.
    struct Property {
        int type = 0;
        std::string name;
        unsigned char platform = 0;
        Value value;
    };
    struct Node {
        std::string className = "STNode";
        std::string controllerName;
        int memberType = 0;
        std::string memberName;
        std::vector<Timeline> timelines;
        std::vector<Property> properties;
        std::vector<Property> extraProperties;
        std::vector<Node> children;
    };
    // time and targetType have no defaults, so fill the whole struct with braces; the same goes
    // for the numbers in Sound.
    struct Callback {
        float time;
        std::string name;
        int targetType;
    };
    struct Sound {
        float time;
        std::string file;
        float pitch, pan, gain;
    };
    struct Sequence {
        float duration = 1.0f;
        std::string name;
        // Written unsigned, so it must not be negative: -1 would go out as 4294967295. chainedId
        // is written signed and can be -1.
        int id = 0;
        int chainedId = -1;
        std::vector<Callback> callbacks;
        std::vector<Sound> sounds;
    };

    int version = 5;
    bool jsControlled = false;
    std::vector<Sequence> sequences;
    int autoplay = -1;
    Node root;

    SbiBytes out;

    // Index of a string in the table, added on first use.
    uint32_t index(const std::string& text) {
        // Equal strings share one entry: "a", "b", "a" give 0, 1, 0. Entries are never moved or
        // removed, so an index already written stays right.
        for (size_t i = 0; i < _strings.size(); ++i)
            if (_strings[i] == text) return static_cast<uint32_t>(i);
        _strings.push_back(text);
        return static_cast<uint32_t>(_strings.size() - 1);
    }
    void str(const std::string& text) { out.uint(index(text)); }

    std::vector<unsigned char> build() {
        // The body is written first because only that walk finds out which strings the table
        // needs, and the table stands before the body. Bytes left in out by a caller are dropped,
        // but the string table is kept, so building an unchanged model again gives the same bytes.
        out.bytes.clear();
        for (const Sequence& sequence : sequences) writeSequence(sequence);
        out.sint(autoplay);
        writeNode(root);
        std::vector<unsigned char> body = std::move(out.bytes);

        SbiBytes head;
        head.append({0x69, 0x62, 0x63, 0x63});
        head.uint(static_cast<uint32_t>(version));
        head.boolean(jsControlled);
        head.uint(static_cast<uint32_t>(_strings.size()));
        for (const std::string& text : _strings) head.utf8(text);
        // This count belongs to the sequence records that open the body; writeSequence() does not
        // write it.
        head.uint(static_cast<uint32_t>(sequences.size()));
        head.append(body);
        out.bytes.clear();
        return head.bytes;
    }

    // Property values, by type.
    static Value position(float x, float y, int type = 0) {
        return [=](SbiWriter& w) { w.out.real(x); w.out.real(y); w.out.uint(static_cast<uint32_t>(type)); };
    }
    static Value size(float width, float height, int type = 0) { return position(width, height, type); }
    static Value point(float x, float y) { return [=](SbiWriter& w) { w.out.real(x); w.out.real(y); }; }
    static Value scale(float x, float y, int type = 0) { return position(x, y, type); }
    static Value real(float value) { return [=](SbiWriter& w) { w.out.real(value); }; }
    static Value integer(int value) { return [=](SbiWriter& w) { w.out.sint(value); }; }
    static Value check(bool value) { return [=](SbiWriter& w) { w.out.boolean(value); }; }
    static Value byte(unsigned char value) { return [=](SbiWriter& w) { w.out.byte(value); }; }
    static Value color3(unsigned char r, unsigned char g, unsigned char b) {
        return [=](SbiWriter& w) { w.out.byte(r); w.out.byte(g); w.out.byte(b); };
    }
    // The string enters the table when build() runs the function, not when text() is called.
    static Value text(const std::string& value) { return [=](SbiWriter& w) { w.str(value); }; }
    static Value spriteFrame(const std::string& sheet, const std::string& file) {
        return [=](SbiWriter& w) { w.str(sheet); w.str(file); };
    }
    static Value flip(bool x, bool y) { return [=](SbiWriter& w) { w.out.boolean(x); w.out.boolean(y); }; }
    static Value blend(uint32_t source, uint32_t destination) {
        return [=](SbiWriter& w) { w.out.uint(source); w.out.uint(destination); };
    }
    static Value floatScale(float value, int type = 0) {
        return [=](SbiWriter& w) { w.out.real(value); w.out.uint(static_cast<uint32_t>(type)); };
    }
    static Value floatVar(float value, float variance) { return point(value, variance); }
    static Value color4FVar(const float (&c)[8]) {
        // The returned function holds its own copy of the eight floats, so the caller's array may
        // be gone by the time build() runs.
        std::vector<float> all(c, c + 8);
        return [=](SbiWriter& w) { for (float v : all) w.out.real(v); };
    }
    static Value block(const std::string& handler, int target) {
        return [=](SbiWriter& w) { w.str(handler); w.out.uint(static_cast<uint32_t>(target)); };
    }
    static Value blockControl(const std::string& handler, int target, int mask) {
        return [=](SbiWriter& w) {
            w.str(handler);
            w.out.uint(static_cast<uint32_t>(target));
            w.out.uint(static_cast<uint32_t>(mask));
        };
    }
    // Adds no bytes, just like a Value left empty.
    static Value nothing() { return [](SbiWriter&) {}; }

private:
    void writeSequence(const Sequence& sequence) {
        out.real(sequence.duration);
        str(sequence.name);
        out.uint(static_cast<uint32_t>(sequence.id));
        out.sint(sequence.chainedId);
        out.uint(static_cast<uint32_t>(sequence.callbacks.size()));
        for (const Callback& callback : sequence.callbacks) {
            out.real(callback.time);
            str(callback.name);
            out.uint(static_cast<uint32_t>(callback.targetType));
        }
        out.uint(static_cast<uint32_t>(sequence.sounds.size()));
        for (const Sound& sound : sequence.sounds) {
            out.real(sound.time);
            str(sound.file);
            out.real(sound.pitch);
            out.real(sound.pan);
            out.real(sound.gain);
        }
    }

    void writeProperty(const Property& property) {
        out.uint(static_cast<uint32_t>(property.type));
        str(property.name);
        out.byte(property.platform);
        // Calling an empty std::function would throw, so a property without a value ends after its
        // platform byte.
        if (property.value) property.value(*this);
    }

    void writeNode(const Node& node) {
        str(node.className);
        // The header carries the same flag, which tells whether every node has this extra string.
        if (jsControlled) str(node.controllerName);
        out.uint(static_cast<uint32_t>(node.memberType));
        if (node.memberType != 0) str(node.memberName);
        out.uint(static_cast<uint32_t>(node.timelines.size()));
        for (const Timeline& timeline : node.timelines) {
            out.uint(static_cast<uint32_t>(timeline.sequenceId));
            out.uint(static_cast<uint32_t>(timeline.properties.size()));
            for (const Animated& animated : timeline.properties) {
                str(animated.name);
                out.uint(static_cast<uint32_t>(animated.type));
                out.uint(static_cast<uint32_t>(animated.keyframes.size()));
                for (const Keyframe& keyframe : animated.keyframes) {
                    out.real(keyframe.time);
                    out.uint(static_cast<uint32_t>(keyframe.easing));
                    // Only easings 2 to 7 carry a parameter. With the default 1, an easingOpt that
                    // was set is left out and the value follows the easing directly.
                    if (keyframe.easing >= 2 && keyframe.easing <= 7) out.real(keyframe.easingOpt);
                    if (keyframe.value) keyframe.value(*this);
                }
            }
        }
        // Both counts come before both lists, so the two kinds of property form one run that is
        // split by the first count.
        out.uint(static_cast<uint32_t>(node.properties.size()));
        out.uint(static_cast<uint32_t>(node.extraProperties.size()));
        for (const Property& property : node.properties) writeProperty(property);
        for (const Property& property : node.extraProperties) writeProperty(property);
        out.uint(static_cast<uint32_t>(node.children.size()));
        // Depth first: a child's whole subtree is written before its next sibling. Nodes hold
        // their children by value, so the tree has no cycles and the recursion ends.
        for (const Node& child : node.children) writeNode(child);
    }

    std::vector<std::string> _strings;
};

}  // namespace stage::test
