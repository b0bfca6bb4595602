// Feeds arbitrary bytes to the protobuf decoder: read messages, the field walk and a
// pattern, against a small descriptor set built in here.
#include "classes/pbc/src/pbc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends v as a protobuf varint: seven bits a byte, lowest first, with the high bit set on all
// but the last. 300 becomes AC 02.
void put(std::string& o, uint64_t v) {
    while (v >= 0x80) {
        o += static_cast<char>((v & 0x7f) | 0x80);
        v >>= 7;
    }
    o += static_cast<char>(v);
}
// Wire type 2: key, byte length, then the bytes. Field 1 holding "A" becomes 0A 01 41. Since the
// length comes first, nested messages must be complete before they are passed in.
void field(std::string& o, int n, const std::string& bytes) {
    put(o, uint64_t(n) << 3 | 2);
    put(o, bytes.size());
    o += bytes;
}
// Wire type 0: key, then a varint. Field 3 with value 5 becomes 18 05.
void num(std::string& o, int n, uint64_t v) {
    put(o, uint64_t(n) << 3);
    put(o, v);
}
// Field numbers here are those of protobuf's FieldDescriptorProto; packed is field 2 of the
// options message nested in field 8.
std::string fieldDesc(const char* name, int number, int label, int type, const char* typeName = nullptr,
                      bool packed = false) {
    std::string f;
    field(f, 1, name);
    num(f, 3, static_cast<uint64_t>(number));
    num(f, 4, static_cast<uint64_t>(label));
    num(f, 5, static_cast<uint64_t>(type));
    if (typeName) field(f, 6, typeName);
    if (packed) {
        std::string opt;
        num(opt, 2, 1);
        field(f, 8, opt);
    }
    return f;
}

// package f; enum E { A = 0; B = 1; } message M { one field of each type, repeated ones,
// packed ones, a nested M }
std::string descriptorSet() {
    std::string e, v1, v2;
    field(v1, 1, "A");
    num(v1, 2, 0);
    field(v2, 1, "B");
    num(v2, 2, 1);
    field(e, 1, "E");
    field(e, 2, v1);
    field(e, 2, v2);
    std::string m;
    field(m, 1, "M");
    // t is both the protobuf type code and the base of the field number, so the three variants
    // never collide: type 5 gives s5 = 5, r5 = 25 and p5 = 45.
    for (int t = 1; t <= 18; ++t) {
        if (t == 10) continue;  // groups
        const char* tn = t == 11 ? ".f.M" : t == 14 ? ".f.E" : nullptr;
        std::string name = "s" + std::to_string(t);
        field(m, 2, fieldDesc(name.c_str(), t, 1, t, tn));
        name = "r" + std::to_string(t);
        field(m, 2, fieldDesc(name.c_str(), 20 + t, 3, t, tn));
        name = "p" + std::to_string(t);
        // Strings, messages and bytes are length-delimited, which protobuf does not allow to be
        // packed.
        if (t != 9 && t != 11 && t != 12) field(m, 2, fieldDesc(name.c_str(), 40 + t, 3, t, tn, true));
    }
    std::string file;
    field(file, 1, "f.proto");
    field(file, 2, "f");
    field(file, 4, m);
    field(file, 5, e);
    std::string set;
    field(set, 1, file);
    return set;
}

// Passes itself back to pbc_decode for nested messages, so the walk follows the input's own
// nesting; ud must therefore be the environment at every level.
void walkCb(void* ud, int type, const char* typeName, pbc_value* v, int, const char*) {
    pbc_env* env = static_cast<pbc_env*>(ud);
    if ((type & ~PBC_REPEATED) == PBC_MESSAGE) pbc_decode(env, typeName, &v->s, walkCb, env);
    if ((type & ~PBC_REPEATED) == PBC_STRING && v->s.len > 0) {
        // Reading the last byte makes a length beyond the buffer show up.
        volatile char sink = static_cast<char*>(v->s.buffer)[v->s.len - 1];
        (void)sink;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept for all runs; the static pattern below is made from it.
    static pbc_env* env = [] {
        pbc_env* e = pbc_new();
        std::string set = descriptorSet();
        pbc_slice s{&set[0], static_cast<int>(set.size())};
        pbc_register(e, &s);
        return e;
    }();
    std::vector<uint8_t> copy(data, data + size);  // exact-size block: over-reads show
    pbc_slice in{copy.data(), static_cast<int>(size)};
    pbc_decode(env, "f.M", &in, walkCb, env);
    if (pbc_rmessage* m = pbc_rmessage_new(env, "f.M", &in)) {
        int sz;
        for (int t = 1; t <= 18; ++t) {
            std::string r = "r" + std::to_string(t), p = "p" + std::to_string(t), s = "s" + std::to_string(t);
            // Every accessor is tried on every field whatever its declared type, so mismatched
            // reads are exercised too.
            pbc_rmessage_integer(m, s.c_str(), 0, nullptr);
            pbc_rmessage_real(m, s.c_str(), 0);
            pbc_rmessage_string(m, s.c_str(), 0, &sz);
            for (int i = 0; i < pbc_rmessage_size(m, r.c_str()); ++i) pbc_rmessage_string(m, r.c_str(), i, &sz);
            pbc_rmessage_size(m, p.c_str());
        }
        if (pbc_rmessage* n = pbc_rmessage_message(m, "s11", 0)) pbc_rmessage_integer(n, "s5", 0, nullptr);
        pbc_rmessage_delete(m);
    }
    static pbc_pattern* pat = pbc_pattern_new(env, "f.M", "s5 %i s9 %s s11 %m r5 %I p14 %S s1 %r s3 %d");
    std::vector<unsigned char> rec(static_cast<size_t>(pbc_pattern_size(pbc_pattern_letters(pat))));
    if (pbc_pattern_unpack(pat, &in, rec.data()) == 0) {
        std::string out(size * 2 + 64, '\0');
        // On entry the slice gives pack its capacity.
        pbc_slice o{&out[0], static_cast<int>(out.size())};
        pbc_pattern_pack(pat, rec.data(), &o);
        // Comes after packing, which still reads the arrays that rec refers to.
        pbc_pattern_close_arrays(pat, rec.data());
    }
    return 0;
}
