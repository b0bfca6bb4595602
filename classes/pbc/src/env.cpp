// Descriptor registration and the wire helpers.
#include "classes/pbc/src/internal.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pbc_internal {

// The scan follows declaration order, so when two names share a number (an alias) the one declared
// first is returned. The pointer refers into this descriptor and is null for a number the enum
// does not declare.
const std::string* EnumDesc::nameOf(int number) const {
    for (const auto& v : values)
        if (v.second == number) return &v.first;
    return nullptr;
}

// The match is exact, case included. On a miss *out stays untouched, which defaultInt relies on to
// keep its fallback value.
bool EnumDesc::numberOf(const std::string& n, int* out) const {
    for (const auto& v : values)
        if (v.first == n) {
            *out = v.second;
            return true;
        }
    return false;
}

// Several field types fold into one code: int64 and sint64 both give PBC_INT64, while uint32 gives
// PBC_INT but uint64 gives PBC_UINT. Groups and unknown types give 0.
int FieldDesc::code() const {
    switch (type) {
    case T_DOUBLE: case T_FLOAT: return PBC_REAL;
    case T_INT64: case T_SINT64: return PBC_INT64;
    case T_UINT64: return PBC_UINT;
    case T_INT32: case T_UINT32: case T_SINT32: return PBC_INT;
    case T_FIXED64: case T_SFIXED64: return PBC_FIXED64;
    case T_FIXED32: case T_SFIXED32: return PBC_FIXED32;
    case T_BOOL: return PBC_BOOL;
    case T_STRING: return PBC_STRING;
    case T_BYTES: return PBC_BYTES;
    case T_MESSAGE: return PBC_MESSAGE;
    case T_ENUM: return PBC_ENUM;
    default: return 0;
    }
}

// The result has the same form readScalar produces, so a caller can use a default and a decoded
// value interchangeably.
uint64_t FieldDesc::defaultInt() const {
    if (type == T_ENUM) {
        if (!en || en->values.empty()) return 0;
        // The first declared value is the fallback for an enum field with presence. A field
        // without presence falls back to 0 instead, and an explicit default overrides both when
        // its name is known.
        int n = en->values[0].second;
        if (hasDefault) en->numberOf(defaultText, &n);
        else if (!presence) n = 0;
        return normaliseInt(*this, static_cast<uint64_t>(static_cast<int64_t>(n)));
    }
    if (type == T_BOOL) return hasDefault && defaultText == "true";
    if (!hasDefault) return 0;
    errno = 0;
    // Unsigned types need strtoull because a 64-bit default such as 18446744073709551615 is beyond
    // what strtoll can return. Base 0 also accepts hexadecimal and octal text.
    if (type == T_UINT64 || type == T_UINT32 || type == T_FIXED32 || type == T_FIXED64)
        return std::strtoull(defaultText.c_str(), nullptr, 0);
    return normaliseInt(*this, static_cast<uint64_t>(std::strtoll(defaultText.c_str(), nullptr, 0)));
}

double FieldDesc::defaultReal() const {
    if (!hasDefault) return 0;
    if (defaultText == "inf") return std::numeric_limits<double>::infinity();
    if (defaultText == "-inf") return -std::numeric_limits<double>::infinity();
    if (defaultText == "nan") return std::numeric_limits<double>::quiet_NaN();
    return std::strtod(defaultText.c_str(), nullptr);
}

// Descriptors give bytes defaults C-escaped; strings as they are.
std::string FieldDesc::defaultBytes() const {
    // No default and an empty default look the same to the caller: both give an empty string.
    if (!hasDefault) return std::string();
    if (type != T_BYTES) return defaultText;
    std::string out;
    const std::string& s = defaultText;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash that is the last character has nothing to escape and is copied as it is.
        if (s[i] != '\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c >= '0' && c <= '7') {
            // Up to three octal digits form one byte, starting with c itself: for \101 the loop
            // computes 1, 8, 65 and so appends 'A'.
            int v = 0, k = 0;
            while (k < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7') v = v * 8 + (s[i++] - '0'), ++k;
            // The digit loop stops one past the last digit, and the for loop is about to advance
            // again. Without this step back the character after the escape would be lost.
            --i;
            out += static_cast<char>(v);
        } else if (c == 'x' && i + 1 < s.size()) {
            int v = 0, k = 0;
            // Here i stays on the last consumed character, so unlike the octal case no step back
            // is needed. Two digits at most are taken: \x41 gives 4 * 16 + 1 = 65.
            while (k < 2 && i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
                char h = s[++i];
                v = v * 16 + (std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                ++k;
            }
            out += static_cast<char>(v);
        } else {
            switch (c) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'a': out += '\a'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'v': out += '\v'; break;
            default: out += c; break;
            }
        }
    }
    return out;
}

// This is a linear search, since the fields are ordered by number and not by name. The returned
// pointer refers into the descriptor's own vector.
const FieldDesc* MsgDesc::byName(const char* key) const {
    if (!key) return nullptr;
    for (const auto& f : fields)
        if (f.name == key) return &f;
    return nullptr;
}

// A lower-bound binary search, correct only because parseMessage sorts the fields by number. With
// the numbers 1, 3, 7 a search for 4 stops at index 2, finds 7 there and returns null.
const FieldDesc* MsgDesc::byNumber(int number) const {
    size_t lo = 0, hi = fields.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (fields[mid].number < number) lo = mid + 1;
        else hi = mid;
    }
    return lo < fields.size() && fields[lo].number == number ? &fields[lo] : nullptr;
}

// Types not listed, among them the plain and zigzag integers, bool and enum, travel as varints.
int wireTypeOf(int t) {
    switch (t) {
    case T_DOUBLE: case T_FIXED64: case T_SFIXED64: return W_I64;
    case T_FLOAT: case T_FIXED32: case T_SFIXED32: return W_I32;
    case T_STRING: case T_BYTES: case T_MESSAGE: return W_LEN;
    case T_GROUP: return W_SGROUP;
    default: return W_VARINT;
    }
}

// Groups have to be excluded by name, because their wire type is W_SGROUP and the first test alone
// would let them pass.
bool isPackable(int t) { return wireTypeOf(t) != W_LEN && t != T_GROUP; }

// Seven bits are taken per byte, lowest group first, until a byte without the high bit: AC 02
// gives 44 + (2 << 7) = 300. On failure *v is unchanged but p may already have moved, so a failed
// Reader should not be used further.
bool Reader::varint(uint64_t* v) {
    uint64_t r = 0;
    // The shifts run from 0 to 63, which allows ten bytes, the most a 64-bit value needs. An
    // eleventh byte is never read; the input is rejected instead.
    for (int shift = 0; shift < 70; shift += 7) {
        if (p >= end) return false;
        unsigned char b = *p++;
        if (shift < 64) r |= uint64_t(b & 0x7f) << shift;
        if (!(b & 0x80)) {
            *v = r;
            return true;
        }
    }
    return false;
}

bool Reader::fixed32(uint32_t* v) {
    if (end - p < 4) return false;
    *v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return true;
}

bool Reader::fixed64(uint64_t* v) {
    uint32_t lo, hi;
    // Checking all eight bytes up front means the two fixed32 calls below cannot fail, so their
    // results need no test.
    if (end - p < 8) return false;
    fixed32(&lo);
    fixed32(&hi);
    *v = uint64_t(lo) | uint64_t(hi) << 32;
    return true;
}

// Reads a length prefix and hands out a view into the input without copying, so the data is valid
// only as long as the underlying buffer.
bool Reader::bytes(const unsigned char** data, size_t* len) {
    uint64_t n;
    // The length is compared with the bytes left rather than added to p, so a huge value cannot
    // overflow the pointer.
    if (!varint(&n) || n > static_cast<uint64_t>(end - p)) return false;
    *data = p;
    *len = static_cast<size_t>(n);
    p += n;
    return true;
}

// Consumes one value whose key has already been read, which lets the parsers step over fields they
// do not know. An unknown wire type, or an end-group key with no open group, fails.
bool Reader::skip(int wt, int depth) {
    uint64_t v;
    const unsigned char* d;
    size_t n;
    switch (wt) {
    case W_VARINT: return varint(&v);
    case W_I64: return fixed64(&v);
    case W_I32: {
        uint32_t w;
        return fixed32(&w);
    }
    case W_LEN: return bytes(&d, &n);
    case W_SGROUP:
        // A group may contain groups, so this limit bounds the recursion that the input itself
        // controls.
        if (depth > 64) return false;
        for (;;) {
            uint64_t key;
            if (!varint(&key)) return false;
            // The key that ends the group is consumed here, leaving the reader on the next field
            // of the enclosing message.
            if ((key & 7) == W_EGROUP) return true;
            if (!skip(static_cast<int>(key & 7), depth + 1)) return false;
        }
    default: return false;
    }
}

// The inverse of Reader::varint: 300 is written as AC 02. Zero still produces one byte, because
// the last group is appended outside the loop.
void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Bytes go out lowest first by shifting, so the result does not depend on the byte order of the
// machine.
void putFixed32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i));
}

void putFixed64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out += static_cast<char>(v >> (8 * i));
}

// The low three bits hold the wire type and the rest the field number: field 1 with W_LEN is 1 <<
// 3 | 2 = 10.
void putTag(std::string& out, int number, int wt) { putVarint(out, uint64_t(number) << 3 | uint64_t(wt)); }

uint64_t normaliseInt(const FieldDesc& f, uint64_t v) {
    switch (f.type) {
    case T_INT32: case T_SINT32: case T_SFIXED32: case T_ENUM:
        // Signed 32-bit values are sign-extended, so 0xFFFFFFFF becomes 0xFFFFFFFFFFFFFFFF and
        // reads as -1 in 64 bits too. A negative int32 or enum therefore takes ten bytes as a
        // varint.
        return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))));
    case T_UINT32: case T_FIXED32: return v & 0xffffffffu;
    case T_BOOL: return v != 0;
    default: return v;
    }
}

// A double as a float; beyond the float range it becomes an infinity.
float toFloat(double d) {
    // The bound is the largest finite float. It is tested before the cast because converting a
    // double outside the float range is undefined in C++.
    if (d > 3.4028234663852886e38) return std::numeric_limits<float>::infinity();
    if (d < -3.4028234663852886e38) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

bool readScalar(Reader& r, const FieldDesc& f, Scalar* out) {
    uint64_t v = 0;
    switch (wireTypeOf(f.type)) {
    case W_VARINT:
        if (!r.varint(&v)) return false;
        // Undoes the zigzag coding, where the lowest bit carries the sign: 3 becomes 1 ^
        // 0xFFFFFFFF, which is -2, and 4 becomes 2.
        if (f.type == T_SINT32) v = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>((uint32_t(v) >> 1) ^ (0u - (uint32_t(v) & 1)))));
        else if (f.type == T_SINT64) v = (v >> 1) ^ (0 - (v & 1));
        out->i = normaliseInt(f, v);
        return true;
    case W_I64:
        if (!r.fixed64(&v)) return false;
        // Doubles land in out->f and integers in out->i; the other member is not written, so the
        // field's type decides which one to read.
        if (f.type == T_DOUBLE) std::memcpy(&out->f, &v, 8);
        else out->i = v;
        return true;
    case W_I32: {
        uint32_t w;
        if (!r.fixed32(&w)) return false;
        if (f.type == T_FLOAT) {
            float fl;
            std::memcpy(&fl, &w, 4);
            out->f = fl;
        } else {
            out->i = normaliseInt(f, w);
        }
        return true;
    }
    default: return false;
    }
}

void putScalar(std::string& out, const FieldDesc& f, const Scalar& s) {
    switch (f.type) {
    case T_DOUBLE: {
        uint64_t v;
        std::memcpy(&v, &s.f, 8);
        putFixed64(out, v);
        break;
    }
    case T_FLOAT: {
        // Scalar holds floats as doubles, so the value is narrowed only here, at the moment it is
        // written.
        float fl = toFloat(s.f);
        uint32_t v;
        std::memcpy(&v, &fl, 4);
        putFixed32(out, v);
        break;
    }
    case T_FIXED32: case T_SFIXED32: putFixed32(out, static_cast<uint32_t>(s.i)); break;
    case T_FIXED64: case T_SFIXED64: putFixed64(out, s.i); break;
    case T_SINT32: {
        int32_t x = static_cast<int32_t>(static_cast<uint32_t>(s.i));
        // Zigzag keeps small negative numbers short: -1 becomes 0xFFFFFFFE ^ 0xFFFFFFFF = 1, and 1
        // becomes 2. The shift is done unsigned to avoid signed overflow.
        putVarint(out, (static_cast<uint32_t>(x) << 1) ^ static_cast<uint32_t>(x >> 31));
        break;
    }
    case T_SINT64: {
        int64_t x = static_cast<int64_t>(s.i);
        putVarint(out, (static_cast<uint64_t>(x) << 1) ^ static_cast<uint64_t>(x >> 63));
        break;
    }
    default: putVarint(out, normaliseInt(f, s.i)); break;
    }
}

// Zero is judged on the value as it would be written, so that encode drops just those fields a
// reader would restore as zero.
bool isZero(const FieldDesc& f, const Scalar& s) {
    if (f.type == T_DOUBLE || f.type == T_FLOAT) {
        uint64_t bits;
        // A float is narrowed first: 1e-50 is not zero as a double but becomes 0 as a float.
        double d = f.type == T_FLOAT ? static_cast<double>(toFloat(s.f)) : s.f;
        std::memcpy(&bits, &d, 8);
        // Comparing bits instead of values keeps negative zero apart from zero, so -0.0 is still
        // written.
        return bits == 0;
    }
    return normaliseInt(f, s.i) == 0;
}

namespace {

// Minimal readers of the descriptor messages.
struct Parsed {
    std::string package;
    bool proto3 = false;
};

// Reads one enum descriptor: field 1 is the name and field 2 a value, itself a small message of
// name (1) and number (2). Bytes are only borrowed while parsing; the names are copied.
bool parseEnum(pbc_env* env, const std::string& scope, const unsigned char* d, size_t n) {
    EnumDesc e;
    std::string shortName;
    Reader r{d, d + n};
    while (!r.done()) {
        uint64_t key;
        if (!r.varint(&key)) return false;
        int num = static_cast<int>(key >> 3), wt = static_cast<int>(key & 7);
        if (num == 1 && wt == W_LEN) {
            const unsigned char* s; size_t l;
            if (!r.bytes(&s, &l)) return false;
            shortName.assign(reinterpret_cast<const char*>(s), l);
        } else if (num == 2 && wt == W_LEN) {
            const unsigned char* s; size_t l;
            if (!r.bytes(&s, &l)) return false;
            Reader vr{s, s + l};
            std::string vname;
            int vnum = 0;
            while (!vr.done()) {
                uint64_t k2;
                if (!vr.varint(&k2)) return false;
                if ((k2 >> 3) == 1 && (k2 & 7) == W_LEN) {
                    const unsigned char* s2; size_t l2;
                    if (!vr.bytes(&s2, &l2)) return false;
                    vname.assign(reinterpret_cast<const char*>(s2), l2);
                } else if ((k2 >> 3) == 2 && (k2 & 7) == W_VARINT) {
                    uint64_t v;
                    if (!vr.varint(&v)) return false;
                    // Negative enum numbers arrive as ten-byte varints, and cutting to 32 bits
                    // restores the sign.
                    vnum = static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(v)));
                } else if (!vr.skip(static_cast<int>(k2 & 7))) {
                    return false;
                }
            }
            e.values.emplace_back(vname, vnum);
        } else if (!r.skip(wt)) {
            return false;
        }
    }
    e.name = scope.empty() ? shortName : scope + "." + shortName;
    // The first definition of a full name wins, and a repeated one is ignored without an error.
    if (!env->enums.count(e.name)) env->enums[e.name] = e;
    return true;
}

// Fills *f from one field descriptor. Type names are stored but not resolved here, so msg and en
// stay null until pbc_register links them.
bool parseField(FieldDesc* f, bool proto3, const unsigned char* d, size_t n) {
    Reader r{d, d + n};
    // Label, packed option and proto3 optional flag can arrive in any order, so they are collected
    // first and turned into the field's flags after the loop.
    bool explicitPacked = false, packedValue = false, proto3Optional = false;
    int label = 1;
    while (!r.done()) {
        uint64_t key;
        if (!r.varint(&key)) return false;
        int num = static_cast<int>(key >> 3), wt = static_cast<int>(key & 7);
        const unsigned char* s; size_t l;
        uint64_t v;
        if (wt == W_LEN && (num == 1 || num == 6 || num == 7 || num == 8)) {
            if (!r.bytes(&s, &l)) return false;
            std::string text(reinterpret_cast<const char*>(s), l);
            if (num == 1) f->name = text;
            else if (num == 6) f->typeName = text;
            else if (num == 7) f->hasDefault = true, f->defaultText = text;
            else {
                Reader orr{s, s + l};
                while (!orr.done()) {
                    uint64_t k2;
                    if (!orr.varint(&k2)) return false;
                    if ((k2 >> 3) == 2 && (k2 & 7) == W_VARINT) {
                        if (!orr.varint(&v)) return false;
                        explicitPacked = true;
                        packedValue = v != 0;
                    } else if (!orr.skip(static_cast<int>(k2 & 7))) {
                        return false;
                    }
                }
            }
        } else if (wt == W_VARINT && (num == 3 || num == 4 || num == 5 || num == 17)) {
            if (!r.varint(&v)) return false;
            if (num == 3) f->number = static_cast<int>(v);
            else if (num == 4) label = static_cast<int>(v);
            else if (num == 5) f->type = static_cast<int>(v);
            else proto3Optional = v != 0;
        } else if (!r.skip(wt)) {
            return false;
        }
    }
    // A missing type leaves 0, below T_DOUBLE, and is refused here just like a missing name or
    // number. One bad field fails the entire registration.
    if (f->name.empty() || f->number <= 0 || f->type < T_DOUBLE || f->type > T_SINT64) return false;
    f->repeated = label == 3;
    f->required = label == 2;
    // An explicit packed option wins in both syntaxes. Without one, repeated scalars are packed in
    // proto3 and unpacked in proto2.
    f->packed = f->repeated && isPackable(f->type) && (explicitPacked ? packedValue : proto3);
    // Repeated fields count as having presence so that encode keeps their zero elements; dropping
    // one would shorten the list.
    f->presence = !proto3 || f->repeated || proto3Optional || f->type == T_MESSAGE;
    if (!f->typeName.empty() && f->typeName[0] == '.') f->typeName.erase(0, 1);
    return true;
}

bool parseMessage(pbc_env* env, const std::string& scope, bool proto3, const unsigned char* d, size_t n) {
    MsgDesc m;
    std::string shortName;
    struct Nested { const unsigned char* d; size_t n; bool isEnum; };
    // Nested types are set aside because their full names need this message's name, which may come
    // later in the bytes.
    std::vector<Nested> nested;
    Reader r{d, d + n};
    while (!r.done()) {
        uint64_t key;
        if (!r.varint(&key)) return false;
        int num = static_cast<int>(key >> 3), wt = static_cast<int>(key & 7);
        if (wt == W_LEN && (num == 1 || num == 2 || num == 3 || num == 4)) {
            const unsigned char* s; size_t l;
            if (!r.bytes(&s, &l)) return false;
            if (num == 1) {
                shortName.assign(reinterpret_cast<const char*>(s), l);
            } else if (num == 2) {
                FieldDesc f;
                if (!parseField(&f, proto3, s, l)) return false;
                m.fields.push_back(f);
            } else {
                nested.push_back({s, l, num == 4});
            }
        } else if (!r.skip(wt)) {
            return false;
        }
    }
    m.name = scope.empty() ? shortName : scope + "." + shortName;
    // MsgDesc::byNumber searches by halving and depends on this order.
    std::sort(m.fields.begin(), m.fields.end(), [](const FieldDesc& a, const FieldDesc& b) { return a.number < b.number; });
    for (const auto& x : nested) {
        if (x.isEnum ? !parseEnum(env, m.name, x.d, x.n) : !parseMessage(env, m.name, proto3, x.d, x.n)) return false;
    }
    if (!env->msgs.count(m.name)) env->msgs[m.name] = m;
    return true;
}

bool parseFile(pbc_env* env, const unsigned char* d, size_t n) {
    std::string package, syntax;
    // Enums and messages are kept as slices of the input until the loop ends, since the syntax
    // (field 12) normally follows them and parseField must know it to choose packing and presence.
    std::vector<std::pair<const unsigned char*, size_t>> msgs, enums;
    Reader r{d, d + n};
    while (!r.done()) {
        uint64_t key;
        if (!r.varint(&key)) return false;
        int num = static_cast<int>(key >> 3), wt = static_cast<int>(key & 7);
        if (wt == W_LEN && (num == 2 || num == 4 || num == 5 || num == 12)) {
            const unsigned char* s; size_t l;
            if (!r.bytes(&s, &l)) return false;
            if (num == 2) package.assign(reinterpret_cast<const char*>(s), l);
            else if (num == 12) syntax.assign(reinterpret_cast<const char*>(s), l);
            else (num == 4 ? msgs : enums).emplace_back(s, l);
        } else if (!r.skip(wt)) {
            return false;
        }
    }
    bool proto3 = syntax == "proto3";
    for (auto& e : enums)
        if (!parseEnum(env, package, e.first, e.second)) return false;
    for (auto& m : msgs)
        if (!parseMessage(env, package, proto3, m.first, m.second)) return false;
    return true;
}

}  // namespace
}  // namespace pbc_internal

using namespace pbc_internal;

// Accepts a name with or without one leading dot, so ".pkg.Msg" finds "pkg.Msg". The pointer stays
// valid when more types are registered, because std::map does not move its nodes.
const MsgDesc* pbc_env::find(const char* name) const {
    if (!name) return nullptr;
    auto it = msgs.find(name[0] == '.' ? name + 1 : name);
    return it == msgs.end() ? nullptr : &it->second;
}

pbc_env* pbc_new() { return new pbc_env; }

// Returns 0 on success and 1 on failure. A null env or an unusable slice fails without setting an
// error text; malformed bytes do set it.
int pbc_register(pbc_env* env, pbc_slice* slice) {
    if (!env || !slice || slice->len < 0 || (slice->len > 0 && !slice->buffer)) return 1;
    const unsigned char* d = static_cast<const unsigned char*>(slice->buffer);
    // Parse into a scratch env first so that a bad set changes nothing.
    pbc_env scratch;
    Reader r{d, d + slice->len};
    while (!r.done()) {
        uint64_t key;
        if (!r.varint(&key)) {
            env->error = "register: malformed descriptor set";
            return 1;
        }
        // Field 1 of the descriptor set holds one file descriptor, and its key is 1 << 3 | 2 = 10.
        // Any other field is skipped.
        if (key == ((1u << 3) | W_LEN)) {
            const unsigned char* s; size_t l;
            if (!r.bytes(&s, &l) || !parseFile(&scratch, s, l)) {
                env->error = "register: malformed file descriptor";
                return 1;
            }
        } else if (!r.skip(static_cast<int>(key & 7))) {
            env->error = "register: malformed descriptor set";
            return 1;
        }
    }
    // insert leaves existing names alone, so registering a set twice is harmless and pointers to
    // earlier descriptors keep their meaning. Linking has to wait until after this copy, or fields
    // would point into scratch, which is destroyed on return.
    for (auto& kv : scratch.enums) env->enums.insert(kv);
    for (auto& kv : scratch.msgs) env->msgs.insert(kv);
    // Resolve type names against everything known so far (dependencies may come later).
    for (auto& kv : env->msgs) {
        for (auto& f : kv.second.fields) {
            // Only unlinked fields are looked up, over the whole env and not just the new set. If
            // A uses B and B is registered later, A's field stays null at first and is linked by
            // that later call.
            if (f.type == T_MESSAGE && !f.msg) {
                auto it = env->msgs.find(f.typeName);
                if (it != env->msgs.end()) f.msg = &it->second;
            } else if (f.type == T_ENUM && !f.en) {
                auto it = env->enums.find(f.typeName);
                if (it != env->enums.end()) f.en = &it->second;
            }
        }
    }
    return 0;
}

// With a null key it answers whether the type exists, as 1 or 0. Otherwise it returns the field's
// code, with PBC_REPEATED added for lists, or 0 for an unknown type or field, in which case *type
// is not written.
int pbc_type(pbc_env* env, const char* type_name, const char* key, const char** type) {
    const MsgDesc* m = env ? env->find(type_name) : nullptr;
    if (!key) return m != nullptr;
    if (!m) return 0;
    const FieldDesc* f = m->byName(key);
    if (!f) return 0;
    if (type) *type = (f->type == T_MESSAGE || f->type == T_ENUM) ? f->typeName.c_str() : nullptr;
    return f->code() | (f->repeated ? PBC_REPEATED : 0);
}

// The text lives in the env and is replaced by the next failure. A successful pbc_register does
// not clear it, so look at it only after a call has failed.
const char* pbc_error(pbc_env* env) { return env ? env->error.c_str() : ""; }
