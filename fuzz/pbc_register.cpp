// Registers arbitrary bytes as a compiled descriptor set; whatever registers is then used:
// each message type (up to a budget) gets a value written to every field, is encoded,
// read back field by field and walked, and is read from no bytes at all (the defaults the
// descriptors declare).
#include "classes/pbc/src/internal.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void touch(const char* bytes, int size) {
    if (bytes && size > 0) {
        volatile char sink = bytes[size - 1];
        (void)sink;
    }
}

void walkCb(void* ud, int type, const char* typeName, pbc_value* v, int, const char*) {
    if ((type & ~PBC_REPEATED) == PBC_MESSAGE) pbc_decode(static_cast<pbc_env*>(ud), typeName, &v->s, walkCb, ud);
    if ((type & ~PBC_REPEATED) == PBC_STRING || (type & ~PBC_REPEATED) == PBC_BYTES)
        touch(static_cast<const char*>(v->s.buffer), v->s.len);
}

void readFields(pbc_rmessage* m, const pbc_internal::MsgDesc& desc) {
    for (const pbc_internal::FieldDesc& f : desc.fields) {
        const char* key = f.name.c_str();
        int size = 0;
        for (int index = 0; index < 2; ++index) {
            pbc_rmessage_integer(m, key, index, nullptr);
            pbc_rmessage_real(m, key, index);
            touch(pbc_rmessage_string(m, key, index, &size), size);
        }
        pbc_rmessage_message(m, key, 0);
        pbc_rmessage_size(m, key);
    }
}

void useType(pbc_env* env, const pbc_internal::MsgDesc& desc) {
    const char* name = desc.name.c_str();
    pbc_wmessage* w = pbc_wmessage_new(env, name);
    if (!w) return;
    for (const pbc_internal::FieldDesc& f : desc.fields) {
        const char* key = f.name.c_str();
        const char* typeName = nullptr;
        pbc_type(env, name, key, &typeName);
        pbc_wmessage_integer(w, key, 1, 0);
        pbc_wmessage_real(w, key, 0.5);
        pbc_wmessage_string(w, key, "x", 1);
        if (f.en && !f.en->values.empty()) {
            const std::string& first = f.en->values[0].first;
            pbc_wmessage_string(w, key, first.data(), static_cast<int>(first.size()));
        }
        if (pbc_wmessage* child = pbc_wmessage_message(w, key)) pbc_wmessage_integer(child, key, 2, 0);
    }
    pbc_slice encoded{nullptr, 0};
    pbc_wmessage_buffer(w, &encoded);
    std::vector<unsigned char> copy(static_cast<unsigned char*>(encoded.buffer),
                                    static_cast<unsigned char*>(encoded.buffer) + encoded.len);
    pbc_slice in{copy.data(), static_cast<int>(copy.size())};
    if (pbc_rmessage* m = pbc_rmessage_new(env, name, &in)) {
        readFields(m, desc);
        pbc_rmessage_delete(m);
    }
    pbc_decode(env, name, &in, walkCb, env);
    pbc_slice none{nullptr, 0};
    if (pbc_rmessage* m = pbc_rmessage_new(env, name, &none)) {
        readFields(m, desc);
        pbc_rmessage_delete(m);
    }
    pbc_wmessage_delete(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> copy(data, data + size);  // exact-size block: over-reads show
    pbc_slice set{copy.data(), static_cast<int>(size)};
    pbc_env* env = pbc_new();
    if (pbc_register(env, &set) == 0) {
        pbc_register(env, &set);  // again: the names it knows already stay as they are
        int budget = 32;
        for (const auto& entry : env->msgs) {
            if (--budget < 0) break;
            useType(env, entry.second);
        }
    }
    pbc_delete(env);
    return 0;
}
