// The protobuf codec against protoc's encodings of the same messages.
#include "ProtocPeer.h"

#include "classes/pbc/src/pbc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using stage::test::fixtureDescriptorSet;
using stage::test::protocEncode;

namespace {

// The slice points into the string without copying, so the string must outlive it and must not be
// resized meanwhile. The const_cast is there because the slice's buffer pointer is not const.
pbc_slice sliceOf(const std::string& s) { return pbc_slice{const_cast<char*>(s.data()), static_cast<int>(s.size())}; }

// Gives each test its own environment with both fixture schemas registered. If protoc fails or the
// set is refused, the assertions in SetUp stop the test before its body runs.
class Pbc : public ::testing::Test {
protected:
    void SetUp() override {
        env = pbc_new();
        std::string set = fixtureDescriptorSet();
        ASSERT_FALSE(set.empty()) << "protoc could not build the descriptor set";
        pbc_slice s = sliceOf(set);
        ASSERT_EQ(pbc_register(env, &s), 0) << pbc_error(env);
    }
    void TearDown() override { pbc_delete(env); }
    pbc_env* env = nullptr;
};

// Rebuilds a message field by field from the decoder walk into a write message.
struct Rebuild {
    // Kept beside the message because a nested message needs the environment for its own decode.
    pbc_env* env;
    pbc_wmessage* w;
    // The decoder callback returns nothing, so a failed write is remembered here and checked after
    // the walk.
    bool ok = true;
};

// pbc_decode calls this for the fields it finds, with the Rebuild as ud. The kind in type selects
// the write function, and the value goes to the same key in r->w. Elements of a repeated field
// need no special step: writing the same key again appends.
void rebuildField(void* ud, int type, const char* typeName, pbc_value* v, int id, const char* key) {
    Rebuild* r = static_cast<Rebuild*>(ud);
    // PBC_REPEATED is a flag added to the kind. Without masking it off, a repeated real or message
    // would miss its case and land in the integer default.
    int base = type & ~PBC_REPEATED;
    int rc = 0;
    switch (base) {
    case PBC_REAL: rc = pbc_wmessage_real(r->w, key, v->f); break;
    // Enums are written by name, so this path also checks that the name maps back to the number
    // protoc encoded.
    case PBC_ENUM: rc = pbc_wmessage_string(r->w, key, v->e.name, static_cast<int>(std::strlen(v->e.name))); break;
    case PBC_STRING: case PBC_BYTES: rc = pbc_wmessage_string(r->w, key, static_cast<const char*>(v->s.buffer), v->s.len); break;
    case PBC_MESSAGE: {
        // A nested message arrives as undecoded bytes in v->s. It is walked by the same callback
        // into a child obtained from the parent message. A failure at any depth clears ok in the
        // parent on the way back, so the outermost Rebuild reports it. The child is not deleted
        // here; the caller deletes just the outer message.
        Rebuild sub{r->env, pbc_wmessage_message(r->w, key)};
        if (!sub.w || pbc_decode(r->env, typeName, &v->s, rebuildField, &sub) < 0 || !sub.ok) r->ok = false;
        break;
    }
    // The remaining kinds travel as two 32-bit halves, low and hi, so 64-bit values pass through
    // whole.
    default: rc = pbc_wmessage_integer(r->w, key, v->i.low, v->i.hi); break;
    }
    if (rc != 0) r->ok = false;
}

// A full message type name and the message in protobuf text format, which protocEncode turns into
// the reference bytes.
struct Case {
    const char* type;
    const char* text;
};

// The cases lean on edges: an empty message, the largest unsigned and smallest signed values,
// three levels of nesting, empty strings, negative zero, packed lists, and fields set to their
// default. For example, 18446744073709551615 is 2^64 - 1 and is damaged if either 32-bit half gets
// lost.
const Case kCases[] = {
    {"game.AllTypes", ""},
    {"game.AllTypes", "f_double: 1.5 f_float: -2.25 f_int64: -9000000000 f_uint64: 18446744073709551615 "
                      "f_int32: -1 f_fixed64: 1234567890123 f_fixed32: 4294967295 f_bool: true "
                      "f_string: \"héllo\" f_bytes: \"\\000\\001\\377\" f_uint32: 4000000000 f_colour: BLUE "
                      "f_sfixed32: -5 f_sfixed64: -6 f_sint32: -2147483648 f_sint64: -9223372036854775808"},
    {"game.AllTypes", "f_item { id: 7 name: \"sword\" } r_item { id: 1 } r_item { id: 2 name: \"\" } "
                      "inner { depth: 1 next { depth: 2 next { depth: 3 } } }"},
    {"game.AllTypes", "r_int32: [1, -1, 300] r_string: [\"a\", \"\", \"ccc\"] r_colour: [RED, BLUE] "
                      "r_double: [0.5, -0] r_sint64: [-1, 1, -300]"},
    {"game.AllTypes", "p_int32: [3, 270, -86942] p_fixed32: [1, 2] p_colour: [GREEN, BLUE, RED]"},
    {"game.AllTypes", "d_int32: -7 d_string: \"hello\" f_int32: 0 f_string: \"\""},
    {"game3.Login", "uid: 12 token: \"tok\" scores: [1, 2, 300] unpacked: [5, 6] level: 0 mode: MODE_FAST "
                    "modes: [MODE_NONE, MODE_FAST] ratio: 0.25 blob: \"xyz\" sub { delta: -3 }"},
    {"game3.Login", "uid: 0 token: \"\" mode: MODE_NONE ratio: 0 sub { }"},
};

TEST_F(Pbc, DecodingProtocEncodingsAndEncodingBackGivesTheSameBytes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.type) + " { " + c.text + " }");
        bool ok;
        std::string bytes = protocEncode(c.type, c.text, &ok);
        ASSERT_TRUE(ok);
        pbc_slice in = sliceOf(bytes);
        // The write message must have the type being decoded, since rebuildField looks its fields
        // up by the names the decoder reports.
        Rebuild r{env, pbc_wmessage_new(env, c.type)};
        ASSERT_NE(r.w, nullptr);
        EXPECT_GE(pbc_decode(env, c.type, &in, rebuildField, &r), 0);
        EXPECT_TRUE(r.ok);
        pbc_slice out;
        pbc_wmessage_buffer(r.w, &out);
        // Byte equality is stricter than equal values: it also fixes field order, packing and
        // which default values are left out.
        EXPECT_EQ(std::string(static_cast<char*>(out.buffer), static_cast<size_t>(out.len)), bytes);
        pbc_wmessage_delete(r.w);
        // The same bytes must also load as a read message, which goes through a different entry
        // point than the callback walk.
        pbc_rmessage* m = pbc_rmessage_new(env, c.type, &in);
        EXPECT_NE(m, nullptr);
        pbc_rmessage_delete(m);
    }
}

TEST_F(Pbc, WriteMessageMatchesProtoc) {
    pbc_wmessage* w = pbc_wmessage_new(env, "game3.Login");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(pbc_wmessage_integer(w, "uid", 0, 0), 0);  // proto3 zero: left out
    EXPECT_EQ(pbc_wmessage_string(w, "token", "t", 1), 0);
    // Integers are passed as low and high words, so a negative number needs its sign carried into
    // the high one: -2 is 0xFFFFFFFE with 0xFFFFFFFF, while 300 has a high word of 0.
    for (int v : {1, -2, 300}) pbc_wmessage_integer(w, "scores", static_cast<uint32_t>(v), v < 0 ? ~0u : 0);
    pbc_wmessage_integer(w, "unpacked", 5, 0);
    pbc_wmessage_integer(w, "unpacked", 6, 0);
    pbc_wmessage_integer(w, "level", 0, 0);  // explicit presence: written
    EXPECT_EQ(pbc_wmessage_string(w, "mode", "MODE_FAST", 9), 0);
    // An unknown enum name and an unknown field are both refused with a non-zero result. Neither
    // disturbs the message: the final comparison still expects MODE_FAST and no extra bytes.
    EXPECT_NE(pbc_wmessage_string(w, "mode", "MODE_SLOW", 9), 0);
    EXPECT_NE(pbc_wmessage_integer(w, "no_such_field", 1, 0), 0);
    pbc_wmessage* sub = pbc_wmessage_message(w, "sub");
    ASSERT_NE(sub, nullptr);
    // The child is filled after it was obtained from w, and its field must still appear in w's
    // bytes. The buffer is therefore taken only once the last field has been written.
    pbc_wmessage_integer(sub, "delta", static_cast<uint32_t>(-3), ~0u);
    pbc_slice out;
    pbc_wmessage_buffer(w, &out);
    bool ok;
    // The text omits uid, because a zero written to it must leave no trace, but it keeps level: 0.
    std::string expect = protocEncode("game3.Login",
                                      "token: \"t\" scores: [1, -2, 300] unpacked: [5, 6] level: 0 mode: MODE_FAST "
                                      "sub { delta: -3 }",
                                      &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(static_cast<char*>(out.buffer), static_cast<size_t>(out.len)), expect);
    pbc_wmessage_delete(w);
}

TEST_F(Pbc, ReadMessageValuesAndDefaults) {
    bool ok;
    std::string bytes = protocEncode("game.AllTypes",
                                     "f_int64: -5 f_uint64: 9007199254740992 f_colour: BLUE r_int32: [4, 5, 6] "
                                     "f_item { id: 9 } f_string: \"abc\" f_double: 0.125 p_int32: [7, 8]",
                                     &ok);
    ASSERT_TRUE(ok);
    pbc_slice in = sliceOf(bytes);
    pbc_rmessage* m = pbc_rmessage_new(env, "game.AllTypes", &in);
    ASSERT_NE(m, nullptr);
    uint32_t hi;
    EXPECT_EQ(pbc_rmessage_integer(m, "f_int64", 0, &hi), static_cast<uint32_t>(-5));
    // The high word carries the sign: -5 is 0xFFFFFFFB low and 0xFFFFFFFF high.
    EXPECT_EQ(hi, 0xffffffffu);
    EXPECT_EQ(pbc_rmessage_integer(m, "f_uint64", 0, &hi), 0u);
    // 9007199254740992 is 2^53, so the low word is 0 and the high word is 2^21 = 0x200000.
    EXPECT_EQ(hi, 0x200000u);
    int sz;
    EXPECT_STREQ(pbc_rmessage_string(m, "f_colour", 0, &sz), "BLUE");
    // An enum field can be read both as its name and as its number, here -3 for BLUE. The pointer
    // for the high word may be null when the caller does not need it.
    EXPECT_EQ(static_cast<int32_t>(pbc_rmessage_integer(m, "f_colour", 0, nullptr)), -3);
    EXPECT_EQ(pbc_rmessage_size(m, "r_int32"), 3);
    // Indexes count from 0, so 2 is the last of the three elements.
    EXPECT_EQ(pbc_rmessage_integer(m, "r_int32", 2, nullptr), 6u);
    EXPECT_EQ(pbc_rmessage_size(m, "p_int32"), 2);
    const char* str = pbc_rmessage_string(m, "f_string", 0, &sz);
    EXPECT_EQ(std::string(str, static_cast<size_t>(sz)), "abc");
    EXPECT_EQ(pbc_rmessage_real(m, "f_double", 0), 0.125);
    pbc_rmessage* item = pbc_rmessage_message(m, "f_item", 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(pbc_rmessage_integer(item, "id", 0, nullptr), 9u);
    // Absent fields read as their defaults.
    EXPECT_EQ(static_cast<int32_t>(pbc_rmessage_integer(m, "d_int32", 0, nullptr)), -7);
    EXPECT_STREQ(pbc_rmessage_string(m, "d_string", 0, &sz), "hello");
    EXPECT_STREQ(pbc_rmessage_string(m, "d_colour", 0, &sz), "GREEN");
    EXPECT_STREQ(pbc_rmessage_string(m, "d_colour_first", 0, &sz), "RED");
    EXPECT_EQ(pbc_rmessage_real(m, "d_double", 0), 2.5);
    EXPECT_EQ(pbc_rmessage_integer(m, "d_bool", 0, nullptr), 1u);
    // The length comes from sz, not from a terminator: the value is the three bytes a, 0x01, b.
    const char* b = pbc_rmessage_string(m, "d_bytes", 0, &sz);
    EXPECT_EQ(std::string(b, static_cast<size_t>(sz)), std::string("a\001b", 3));
    // A nested message that is absent still reads as an object, whose fields give their defaults.
    // A non-null result therefore does not prove that the field was sent.
    pbc_rmessage* absent = pbc_rmessage_message(m, "inner", 0);
    ASSERT_NE(absent, nullptr);
    EXPECT_EQ(pbc_rmessage_integer(absent, "depth", 0, nullptr), 0u);
    EXPECT_EQ(pbc_rmessage_size(m, "r_item"), 0);
    pbc_rmessage_delete(m);

    std::string empty;
    // Zero bytes are a valid encoding of a message with nothing set, unlike the negative length
    // that MalformedBytesAreRefused expects to fail.
    pbc_slice none = sliceOf(empty);
    pbc_rmessage* m3 = pbc_rmessage_new(env, "game3.Login", &none);
    ASSERT_NE(m3, nullptr);
    EXPECT_STREQ(pbc_rmessage_string(m3, "mode", 0, &sz), "MODE_NONE");
    pbc_rmessage_delete(m3);
}

TEST_F(Pbc, MalformedBytesAreRefused) {
    // The explicit lengths matter because one case starts with a zero byte, which would end a
    // plain C string. A key byte holds the field number times 8 plus the wire type: 0x4a is 74 = 9
    // * 8 + 2, field 9 with a length in front, and the 5 that follows exceeds the two bytes left.
    const std::string bad[] = {
        std::string("\x08", 1),                 // varint cut short
        std::string("\x4a\x05" "ab", 4),        // string longer than the rest
        std::string("\x00\x01", 2),             // field number 0
        std::string("\x0f", 1),                 // wire type 7
        std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12),  // 11-byte varint
        std::string("\x5a\x03\x08\x80\x80", 5),  // nested message cut short
    };
    for (const std::string& b : bad) {
        pbc_slice s = sliceOf(b);
        EXPECT_EQ(pbc_rmessage_new(env, "game.AllTypes", &s), nullptr);
        // The null ud makes this stricter: rebuildField would dereference it, so the bytes have to
        // be refused before a field is handed out, even when the damage sits inside a nested
        // message.
        EXPECT_LT(pbc_decode(env, "game.AllTypes", &s, rebuildField, nullptr), 0);
    }
    pbc_slice neg{nullptr, -1};
    EXPECT_EQ(pbc_rmessage_new(env, "game.AllTypes", &neg), nullptr);
    // Key 0x0a announces a two-byte value, but one byte follows, so registration must report an
    // error.
    std::string junk = "\x0a\x02\x0a";
    pbc_slice j = sliceOf(junk);
    EXPECT_NE(pbc_register(env, &j), 0);
}

TEST_F(Pbc, TypeQueries) {
    // With a null field name the call only asks whether the type exists: 1 for known, 0 for
    // unknown.
    EXPECT_EQ(pbc_type(env, "game.AllTypes", nullptr, nullptr), 1);
    EXPECT_EQ(pbc_type(env, "game.Nope", nullptr, nullptr), 0);
    const char* tn = nullptr;
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "f_item", &tn), PBC_MESSAGE);
    EXPECT_STREQ(tn, "game.Item");
    // The result is the kind with the repeated flag added, and the third argument receives the
    // name of the enum or message type.
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "r_colour", &tn), PBC_ENUM | PBC_REPEATED);
    EXPECT_STREQ(tn, "game.Colour");
    // The kind does not always mirror the wire encoding: a sint64 field reports PBC_INT64 and a
    // uint64 field PBC_UINT, while the fixed widths keep kinds of their own.
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "f_sint64", &tn), PBC_INT64);
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "f_uint64", &tn), PBC_UINT);
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "f_fixed64", &tn), PBC_FIXED64);
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "f_fixed32", &tn), PBC_FIXED32);
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "f_bytes", &tn), PBC_BYTES);
    EXPECT_EQ(pbc_type(env, "game.AllTypes", "missing", &tn), 0);
}

TEST_F(Pbc, PatternPacksLikeProtocAndUnpacksBack) {
    // A record has no padding: i takes 4 bytes and s takes 16, so iis is 4 + 4 + 16 = 24. An
    // upper-case letter stands for a 64-byte array block, so IS is 128.
    EXPECT_EQ(pbc_pattern_size("iis"), 24);
    EXPECT_EQ(pbc_pattern_size("IS"), 128);
    // Records follow the order of the pattern. The offsets used below are f_int32 at 0, f_string
    // at 4, f_item at 20, r_int32 at 36, p_colour at 100, f_double at 164 and f_int64 at 172, 180
    // bytes in all.
    pbc_pattern* p = pbc_pattern_new(env, "game.AllTypes", "f_int32 %i f_string %s f_item %m r_int32 %I p_colour %S f_double %r f_int64 %d");
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(pbc_pattern_letters(p), "ismISrd");
    EXPECT_EQ(pbc_pattern_new(env, "game.AllTypes", "f_int32 %s"), nullptr);   // letter does not suit
    EXPECT_EQ(pbc_pattern_new(env, "game.AllTypes", "r_int32 %i"), nullptr);   // repeated needs upper case
    EXPECT_EQ(pbc_pattern_new(env, "game.AllTypes", "nope %i"), nullptr);
    int size = pbc_pattern_size("ismISrd");
    // The zero fill matters: the array blocks are pushed to without any other setup, so zeroed
    // memory has to count as an empty array.
    std::vector<unsigned char> rec(static_cast<size_t>(size), 0);
    int32_t i = -4;
    std::memcpy(&rec[0], &i, 4);
    std::string name = "bow";
    pbc_slice s = sliceOf(name);
    // memcpy is used because offset 4 is not aligned for the pointer inside a slice; the double at
    // 164 has the same problem.
    std::memcpy(&rec[4], &s, sizeof s);
    // A %m slot takes a message that is already encoded: 0x08 0x02 is field 1 with value 2, the
    // id: 2 of the expected text.
    std::string item = "\x08\x02";
    pbc_slice m = sliceOf(item);
    std::memcpy(&rec[20], &m, sizeof m);
    auto* ints = reinterpret_cast<pbc_array_block*>(&rec[36]);
    pbc_array_push_integer(ints, 10, 0);
    pbc_array_push_integer(ints, static_cast<uint32_t>(-1), ~0u);
    auto* colours = reinterpret_cast<pbc_array_block*>(&rec[100]);
    std::string blue = "BLUE", red = "RED";
    pbc_slice sb = sliceOf(blue), sr = sliceOf(red);
    // Enum array elements are pushed as slices holding their names, so blue and red must stay
    // alive until packing is done.
    pbc_array_push_slice(colours, &sb);
    pbc_array_push_slice(colours, &sr);
    double d = 3.5;
    std::memcpy(&rec[164], &d, 8);
    int64_t big = -5000000000LL;
    std::memcpy(&rec[172], &big, 8);
    std::string buf(4, '\0');  // too small: the caller grows it
    pbc_slice out = sliceOf(buf);
    // A negative result means the buffer was too small. The same record is packed again
    // afterwards, so a failed attempt must leave its arrays usable.
    EXPECT_LT(pbc_pattern_pack(p, rec.data(), &out), 0);
    buf.assign(512, '\0');
    // The slice is taken anew because assign may have moved the string's storage and has changed
    // its size.
    out = sliceOf(buf);
    int left = pbc_pattern_pack(p, rec.data(), &out);
    ASSERT_GE(left, 0);
    // pbc_pattern_pack returns the space left over, so the encoded length is 512 minus left.
    std::string packed = buf.substr(0, 512 - static_cast<size_t>(left));
    pbc_pattern_close_arrays(p, rec.data());
    bool ok;
    std::string expect = protocEncode("game.AllTypes",
                                      "f_int32: -4 f_string: \"bow\" f_item { id: 2 } r_int32: [10, -1] "
                                      "p_colour: [BLUE, RED] f_double: 3.5 f_int64: -5000000000",
                                      &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(packed, expect);

    // The 0xAA fill shows that unpacking sets up every slot it is checked on, array blocks
    // included, without relying on a zeroed record.
    std::vector<unsigned char> back(static_cast<size_t>(size), 0xAA);
    pbc_slice in = sliceOf(packed);
    ASSERT_EQ(pbc_pattern_unpack(p, &in, back.data()), 0);
    int32_t i2;
    std::memcpy(&i2, &back[0], 4);
    EXPECT_EQ(i2, -4);
    pbc_slice s2;
    std::memcpy(&s2, &back[4], sizeof s2);
    EXPECT_EQ(std::string(static_cast<char*>(s2.buffer), static_cast<size_t>(s2.len)), "bow");
    auto* ints2 = reinterpret_cast<pbc_array_block*>(&back[36]);
    EXPECT_EQ(pbc_array_size(ints2), 2);
    EXPECT_EQ(static_cast<int32_t>(pbc_array_integer(ints2, 1, nullptr)), -1);
    auto* colours2 = reinterpret_cast<pbc_array_block*>(&back[100]);
    ASSERT_EQ(pbc_array_size(colours2), 2);
    pbc_slice* c0 = pbc_array_slice(colours2, 0);
    EXPECT_EQ(std::string(static_cast<char*>(c0->buffer), static_cast<size_t>(c0->len)), "BLUE");
    int64_t big2;
    std::memcpy(&big2, &back[172], 8);
    EXPECT_EQ(big2, big);
    // The arrays are closed before the record is used again, because unpacking starts afresh and
    // does not look at what the slots held.
    pbc_pattern_close_arrays(p, back.data());
    std::string bad = "\x08";
    pbc_slice badIn = sliceOf(bad);
    EXPECT_LT(pbc_pattern_unpack(p, &badIn, back.data()), 0);
    pbc_pattern_delete(p);
}

}  // namespace
