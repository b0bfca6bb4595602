// Read and write messages, and the field walk for decoding into script tables.
#include "classes/pbc/src/internal.h"

#include <cstdlib>
#include <cstring>

using namespace pbc_internal;

// A decoded message, indexed once by makeRead and then queried by field name. Strings and nested
// messages are views into bytes, which each nested message shares, so nothing is copied per field.
struct pbc_rmessage {
    pbc_env* env;
    const MsgDesc* desc;
    std::shared_ptr<std::string> bytes;  // shared by nested messages
    // Keyed by field number. A missing key means the field did not occur, and the getters then
    // answer with its default.
    std::map<int, std::vector<Occurrence>> values;
    // The parent owns the nested messages it has handed out, so they live until the root is
    // deleted.
    std::vector<std::unique_ptr<pbc_rmessage>> children;
    std::string scratch;  // default strings handed out
    // Only root messages are listed in the env and may be deleted by the caller.
    bool root;
};

// A message under construction. Setters collect values by field number and encode turns them into
// bytes on request, so the order of the calls matters only within one repeated field.
struct pbc_wmessage {
    // The field's type decides which member counts: s for numbers, bools and enums, bytes for
    // strings, child for messages. The child is borrowed; the children list owns it.
    struct Value {
        Scalar s;
        std::string bytes;
        pbc_wmessage* child = nullptr;
    };
    pbc_env* env;
    const MsgDesc* desc;
    std::map<int, std::vector<Value>> values;
    std::vector<std::unique_ptr<pbc_wmessage>> children;
    // Holds the result of the last pbc_wmessage_buffer call, which the caller's slice points into.
    std::string encoding;
    bool root;
};

namespace {

// A double as a 64-bit integer: truncated, saturated at the ends, NaN as 0.
uint64_t realToInt(double d) {
    // NaN is the one value that differs from itself. It must be caught first, since it would fail
    // both range tests and reach the cast.
    if (!(d == d)) return 0;
    // The literal rounds up to 2^63 as a double, so with >= anything that would not fit in int64_t
    // is caught before the cast.
    if (d >= 9223372036854775807.0) return static_cast<uint64_t>(INT64_MAX);
    if (d <= -9223372036854775808.0) return static_cast<uint64_t>(INT64_MIN);
    return static_cast<uint64_t>(static_cast<int64_t>(d));
}

// The whole message, nested ones included, is well-formed (nesting up to 64 deep).
bool validate(const MsgDesc& desc, const unsigned char* data, size_t len, int depth = 0) {
    if (depth > 64) return false;
    // The callback cannot stop the walk, so a failure is remembered here and later nested messages
    // are no longer checked.
    bool nestedOk = true;
    bool ok = walk(desc, data, len, [&](const Occurrence& o) {
        if (nestedOk && o.field->type == T_MESSAGE) nestedOk = validate(*o.field->msg, o.data, o.len, depth + 1);
    });
    return ok && nestedOk;
}

// Indexes one level only; nested messages remain raw bytes until pbc_rmessage_message asks for
// them. The caller owns the result, which is null if the walk fails.
pbc_rmessage* makeRead(pbc_env* env, const MsgDesc* desc, std::shared_ptr<std::string> bytes,
                       const unsigned char* data, size_t len) {
    auto m = std::make_unique<pbc_rmessage>();
    m->env = env;
    m->desc = desc;
    m->bytes = std::move(bytes);
    m->root = false;
    bool ok = walk(*desc, data, len, [&](const Occurrence& o) {
        auto& list = m->values[o.field->number];
        // A singular field that occurs more than once keeps its last occurrence, so its list never
        // holds more than one entry.
        if (!o.field->repeated) list.clear();
        list.push_back(o);
    });
    return ok ? m.release() : nullptr;
}

// Null covers both an absent field and an index out of range, so the getters treat the two alike
// and use the default.
const Occurrence* occurrence(pbc_rmessage* m, const FieldDesc* f, int index) {
    auto it = m->values.find(f->number);
    if (it == m->values.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) return nullptr;
    return &it->second[static_cast<size_t>(index)];
}

// The map is ordered by key, so fields are written in ascending number whatever order they were
// set in.
void encode(const pbc_wmessage* m, std::string& out) {
    for (const auto& kv : m->values) {
        const FieldDesc* f = m->desc->byNumber(kv.first);
        const auto& list = kv.second;
        if (!f || list.empty()) continue;
        // Packed elements share one tag and one length: field 4 with the values 1 and 2 becomes 22
        // 02 01 02.
        if (f->packed) {
            std::string body;
            for (const auto& v : list) putScalar(body, *f, v.s);
            putTag(out, f->number, W_LEN);
            putVarint(out, body.size());
            out += body;
            continue;
        }
        for (const auto& v : list) {
            if (f->type == T_MESSAGE) {
                // The length precedes the content on the wire, so the nested message is built in
                // its own string first.
                std::string sub;
                if (v.child) encode(v.child, sub);
                putTag(out, f->number, W_LEN);
                putVarint(out, sub.size());
                out += sub;
            } else if (f->type == T_STRING || f->type == T_BYTES) {
                if (!f->presence && v.bytes.empty()) continue;
                putTag(out, f->number, W_LEN);
                putVarint(out, v.bytes.size());
                out += v.bytes;
            } else {
                if (!f->presence && isZero(*f, v.s)) continue;
                putTag(out, f->number, wireTypeOf(f->type));
                putScalar(out, *f, v.s);
            }
        }
    }
}

// Setting a singular field again replaces its value, while a repeated field grows by one. The
// pointer is valid only until the next addition to the same field, so callers use it at once.
pbc_wmessage::Value* addValue(pbc_wmessage* m, const FieldDesc* f) {
    auto& list = m->values[f->number];
    if (!f->repeated) list.clear();
    list.emplace_back();
    return &list.back();
}

}  // namespace

pbc_rmessage* pbc_rmessage_new(pbc_env* env, const char* type_name, pbc_slice* slice) {
    const MsgDesc* desc = env ? env->find(type_name) : nullptr;
    if (!desc || !slice || slice->len < 0 || (slice->len > 0 && !slice->buffer)) return nullptr;
    // The input is copied, so the caller may release the slice after this call. The views made by
    // makeRead point into this copy.
    auto bytes = std::make_shared<std::string>(static_cast<const char*>(slice->buffer), static_cast<size_t>(slice->len));
    const unsigned char* d = reinterpret_cast<const unsigned char*>(bytes->data());
    // validate covers all nesting levels before anything is indexed, so a damaged nested message
    // is reported here and not when it is first opened.
    pbc_rmessage* m = validate(*desc, d, bytes->size()) ? makeRead(env, desc, bytes, d, bytes->size()) : nullptr;
    if (!m) {
        env->error = std::string("decode: malformed ") + desc->name;
        return nullptr;
    }
    m->root = true;
    env->rmessages.insert(m);
    return m;
}

void pbc_rmessage_delete(pbc_rmessage* m) {
    // Nested messages are ignored here because their parent owns them; deleting one directly would
    // free it twice.
    if (!m || !m->root) return;
    m->env->rmessages.erase(m);
    delete m;
}

// Returns the low half and stores the high half in *hi: -1 gives 0xFFFFFFFF in both. An unknown
// key, a string or a message gives 0.
uint32_t pbc_rmessage_integer(pbc_rmessage* m, const char* key, int index, uint32_t* hi) {
    uint64_t v = 0;
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (f) {
        const Occurrence* o = occurrence(m, f, index);
        if (f->type == T_DOUBLE || f->type == T_FLOAT) v = realToInt(o ? o->v.f : f->defaultReal());
        else if (wireTypeOf(f->type) != W_LEN) v = o ? o->v.i : f->defaultInt();
    }
    if (hi) *hi = static_cast<uint32_t>(v >> 32);
    return static_cast<uint32_t>(v);
}

double pbc_rmessage_real(pbc_rmessage* m, const char* key, int index) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (!f) return 0;
    const Occurrence* o = occurrence(m, f, index);
    if (f->type == T_DOUBLE || f->type == T_FLOAT) return o ? o->v.f : f->defaultReal();
    if (wireTypeOf(f->type) == W_LEN) return 0;
    uint64_t v = o ? o->v.i : f->defaultInt();
    // Only the unsigned 64-bit types need the unsigned conversion. The 32-bit ones were normalised
    // earlier, so a uint32 is never negative as int64_t.
    return f->type == T_UINT64 || f->type == T_FIXED64 ? static_cast<double>(v) : static_cast<double>(static_cast<int64_t>(v));
}

const char* pbc_rmessage_string(pbc_rmessage* m, const char* key, int index, int* sz) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (sz) *sz = 0;
    if (!f) return nullptr;
    const Occurrence* o = occurrence(m, f, index);
    if (f->type == T_ENUM) {
        // Enum fields answer with the value's name, or null when the enum does not declare the
        // number.
        const std::string* name = f->en ? f->en->nameOf(static_cast<int>(o ? o->v.i : f->defaultInt())) : nullptr;
        if (!name) return nullptr;
        if (sz) *sz = static_cast<int>(name->size());
        return name->c_str();
    }
    if (f->type != T_STRING && f->type != T_BYTES) return nullptr;
    if (o) {
        if (sz) *sz = static_cast<int>(o->len);
        // This points straight into the message's bytes, where the next field may follow at once,
        // so the end is given by *sz and not by a terminator.
        return reinterpret_cast<const char*>(o->data);
    }
    // The scratch string is shared by the default reads of this message, so the next one
    // overwrites the text returned here.
    m->scratch = f->defaultBytes();
    if (sz) *sz = static_cast<int>(m->scratch.size());
    return m->scratch.c_str();
}

pbc_rmessage* pbc_rmessage_message(pbc_rmessage* m, const char* key, int index) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (!f || f->type != T_MESSAGE || !f->msg) return nullptr;
    const Occurrence* o = occurrence(m, f, index);
    // An absent field gives an empty message whose getters return defaults, so callers can read
    // through optional parts without checking. Each call builds another child, kept until the root
    // goes, so reuse the pointer inside loops.
    pbc_rmessage* child = makeRead(m->env, f->msg, m->bytes, o ? o->data : nullptr, o ? o->len : 0);
    if (!child) return nullptr;
    m->children.emplace_back(child);
    return child;
}

int pbc_rmessage_size(pbc_rmessage* m, const char* key) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (!f) return 0;
    auto it = m->values.find(f->number);
    return it == m->values.end() ? 0 : static_cast<int>(it->second.size());
}

pbc_wmessage* pbc_wmessage_new(pbc_env* env, const char* type_name) {
    const MsgDesc* desc = env ? env->find(type_name) : nullptr;
    if (!desc) return nullptr;
    pbc_wmessage* m = new pbc_wmessage;
    m->env = env;
    m->desc = desc;
    m->root = true;
    env->wmessages.insert(m);
    return m;
}

void pbc_wmessage_delete(pbc_wmessage* m) {
    if (!m || !m->root) return;
    m->env->wmessages.erase(m);
    delete m;
}

int pbc_wmessage_integer(pbc_wmessage* m, const char* key, uint32_t low, uint32_t hi) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    // The setters check everything before calling addValue, so a call that returns 1 leaves the
    // message as it was.
    if (!f || wireTypeOf(f->type) == W_LEN) return 1;
    uint64_t v = uint64_t(low) | uint64_t(hi) << 32;
    Scalar s;
    // The two halves are taken as a signed number, so 0xFFFFFFFF twice stores -1.0.
    if (f->type == T_DOUBLE || f->type == T_FLOAT) s.f = static_cast<double>(static_cast<int64_t>(v));
    else s.i = normaliseInt(*f, v);
    addValue(m, f)->s = s;
    return 0;
}

int pbc_wmessage_real(pbc_wmessage* m, const char* key, double v) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (!f || wireTypeOf(f->type) == W_LEN || f->type == T_ENUM) return 1;
    Scalar s;
    if (f->type == T_DOUBLE || f->type == T_FLOAT) s.f = v;
    else if (v != v || v >= 18446744073709551616.0 || v < -9223372036854775808.0) return 1;
    else s.i = normaliseInt(*f, v < 0 ? static_cast<uint64_t>(static_cast<int64_t>(v)) : static_cast<uint64_t>(v));
    addValue(m, f)->s = s;
    return 0;
}

int pbc_wmessage_string(pbc_wmessage* m, const char* key, const char* v, int len) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (!f || len < 0 || (len > 0 && !v)) return 1;
    if (f->type == T_ENUM) {
        int number;
        // An enum is set by its declared name here, and an unknown name is refused; numbers go
        // through pbc_wmessage_integer.
        if (!f->en || !f->en->numberOf(std::string(v, static_cast<size_t>(len)), &number)) return 1;
        addValue(m, f)->s.i = normaliseInt(*f, static_cast<uint64_t>(static_cast<int64_t>(number)));
        return 0;
    }
    if (f->type != T_STRING && f->type != T_BYTES) return 1;
    addValue(m, f)->bytes.assign(v, static_cast<size_t>(len));
    return 0;
}

pbc_wmessage* pbc_wmessage_message(pbc_wmessage* m, const char* key) {
    const FieldDesc* f = m ? m->desc->byName(key) : nullptr;
    if (!f || f->type != T_MESSAGE || !f->msg) return nullptr;
    auto child = std::make_unique<pbc_wmessage>();
    child->env = m->env;
    child->desc = f->msg;
    child->root = false;
    pbc_wmessage* c = child.get();
    // Ownership goes to the parent's list. If a singular field is set again, the earlier child is
    // no longer encoded but stays alive, so pointers to it remain valid until the root is deleted.
    m->children.push_back(std::move(child));
    addValue(m, f)->child = c;
    return c;
}

void* pbc_wmessage_buffer(pbc_wmessage* m, pbc_slice* slice) {
    // Each call encodes afresh, so values added since the last call are included. The slice is
    // valid until the next call on this message or its deletion.
    m->encoding.clear();
    encode(m, m->encoding);
    slice->buffer = &m->encoding[0];
    slice->len = static_cast<int>(m->encoding.size());
    return slice->buffer;
}

// Calls fn for one level of the message and returns the number of calls, 0 for an empty message,
// or -1 on failure.
int pbc_decode(pbc_env* env, const char* type_name, pbc_slice* slice, pbc_decoder fn, void* ud) {
    const MsgDesc* desc = env ? env->find(type_name) : nullptr;
    if (!desc || !slice || slice->len < 0 || (slice->len > 0 && !slice->buffer)) return -1;
    const unsigned char* d = static_cast<const unsigned char*>(slice->buffer);
    // Check the whole message first, so that a malformed one reports nothing.
    if (!validate(*desc, d, static_cast<size_t>(slice->len))) {
        env->error = std::string("decode: malformed ") + desc->name;
        return -1;
    }
    int count = 0;
    auto deliver = [&](const FieldDesc& f, const Scalar& s, const unsigned char* data, size_t len) {
        pbc_value v;
        std::memset(&v, 0, sizeof v);
        const char* tn = nullptr;
        if (f.type == T_MESSAGE || f.type == T_STRING || f.type == T_BYTES) {
            // Strings and nested messages are passed as views into the caller's slice. A nested
            // message is not opened; fn can pass the view and its type name to pbc_decode again.
            v.s.buffer = const_cast<unsigned char*>(data);
            v.s.len = static_cast<int>(len);
            if (f.type == T_MESSAGE) tn = f.typeName.c_str();
        } else if (f.type == T_ENUM) {
            v.e.id = static_cast<int>(s.i);
            v.e.name = f.en->nameOf(v.e.id)->c_str();
            tn = f.typeName.c_str();
        } else if (f.type == T_DOUBLE || f.type == T_FLOAT) {
            v.f = s.f;
        } else {
            v.i.low = static_cast<uint32_t>(s.i);
            v.i.hi = static_cast<uint32_t>(s.i >> 32);
        }
        fn(ud, f.code() | (f.repeated ? PBC_REPEATED : 0), tn, &v, f.number, f.name.c_str());
        ++count;
    };
    walk(*desc, d, static_cast<size_t>(slice->len), [&](const Occurrence& o) {
        deliver(*o.field, o.v, o.data, o.len);
    });
    return count;
}

// Lifetime of everything made from an env.
void pbc_pattern_delete_all(pbc_env* env);

void pbc_delete(pbc_env* env) {
    if (!env) return;
    // Messages are deleted directly, because pbc_rmessage_delete would erase from the set while
    // this loop walks it. The sets hold only roots, and nested messages go with their owners.
    for (pbc_rmessage* m : env->rmessages) delete m;
    for (pbc_wmessage* m : env->wmessages) delete m;
    pbc_pattern_delete_all(env);
    delete env;
}
