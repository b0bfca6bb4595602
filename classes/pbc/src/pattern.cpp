// Patterns: one message type encoded from and decoded into a fixed-layout record.
// Record slots, back to back without padding (read and written with memcpy):
//   i b: int32   p: uint32   d: int64   u: uint64   x: 8 raw bytes (little-endian integer)
//   r: double   s m: pbc_slice (address, length)   upper case: pbc_array (64 bytes)
#include "classes/pbc/src/internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

using namespace pbc_internal;

namespace {

// Converts between wire bytes and caller-owned records whose layout comes from a format string.
// pbc_pattern_new checks the format against the descriptor and fixes the offsets; pack and unpack
// then follow them. Both directions go through one element form holding an integer, a real and a
// slice, so the letter matters only where slots are read or written. A repeated field's block
// holds just a pointer to a heap list, made on the first push. A record must therefore start
// zeroed, by unpack or by the caller, and end with pbc_pattern_close_arrays.
struct Elem {
    uint64_t i = 0;
    double f = 0;
    pbc_slice s{nullptr, 0};
};

struct ArrayImpl {
    std::vector<Elem> items;
};

// Copies the pointer out of the block's first bytes, since a slot may lie at an unaligned offset.
// Null means an empty array; bytes that were never zeroed would be taken for a pointer.
ArrayImpl* arrayOf(const void* slot) {
    ArrayImpl* a;
    std::memcpy(&a, slot, sizeof a);
    return a;
}

// Creates the list on first use and stores its address back in the slot, so reading an untouched
// array allocates nothing.
ArrayImpl* arrayFor(void* slot) {
    ArrayImpl* a = arrayOf(slot);
    if (!a) {
        a = new ArrayImpl;
        std::memcpy(slot, &a, sizeof a);
    }
    return a;
}

int slotSize(char c) {
    switch (c) {
    case 'b': case 'i': case 'p': return 4;
    case 'd': case 'r': case 'u': case 'x': return 8;
    case 'm': case 's': return 16;
    // Upper-case letters land here, but so does any unknown character. Only pbc_pattern_new,
    // through suits, rejects bad letters.
    default: return 64;
    }
}

bool suits(char lower, const FieldDesc& f) {
    switch (lower) {
    case 'i': case 'b': case 'p': case 'd': case 'u': case 'x':
        // The wire type alone is not enough: float and double share the fixed-width wire types
        // with integers, so they are excluded by name.
        return wireTypeOf(f.type) != W_LEN && f.type != T_FLOAT && f.type != T_DOUBLE;
    case 'r': return f.type == T_FLOAT || f.type == T_DOUBLE;
    case 's': return f.type == T_STRING || f.type == T_BYTES || f.type == T_ENUM;
    case 'm': return f.type == T_MESSAGE && f.msg;
    default: return false;
    }
}

struct PField {
    const FieldDesc* f;
    char letter;
    int offset;
};

// Reads a slot (or array element) into the element form.
Elem readSlot(char lower, const unsigned char* slot) {
    Elem e;
    int32_t i32;
    uint32_t u32;
    switch (lower) {
    case 'i': case 'b':
        std::memcpy(&i32, slot, 4);
        // Sign-extends, so -1 becomes 0xFFFFFFFFFFFFFFFF, while 'p' below zero-extends the same
        // four bytes to 4294967295.
        e.i = static_cast<uint64_t>(static_cast<int64_t>(i32));
        break;
    case 'p':
        std::memcpy(&u32, slot, 4);
        e.i = u32;
        break;
    case 'd': case 'u': case 'x': std::memcpy(&e.i, slot, 8); break;
    case 'r': std::memcpy(&e.f, slot, 8); break;
    default: std::memcpy(&e.s, slot, sizeof(pbc_slice)); break;
    }
    return e;
}

void writeSlot(char lower, unsigned char* slot, const Elem& e) {
    int32_t i32;
    uint32_t u32;
    switch (lower) {
    case 'i': case 'b':
        // 'b' stores 1 for any non-zero value; 'i' keeps the low 32 bits, so 0x100000005 is stored
        // as 5.
        i32 = lower == 'b' ? (e.i != 0) : static_cast<int32_t>(static_cast<uint32_t>(e.i));
        std::memcpy(slot, &i32, 4);
        break;
    case 'p':
        u32 = static_cast<uint32_t>(e.i);
        std::memcpy(slot, &u32, 4);
        break;
    case 'd': case 'u': case 'x': std::memcpy(slot, &e.i, 8); break;
    case 'r': std::memcpy(slot, &e.f, 8); break;
    default: std::memcpy(slot, &e.s, sizeof(pbc_slice)); break;
    }
}

// The element of an occurrence in slot form.
Elem fromOccurrence(char lower, const Occurrence& o) {
    Elem e;
    const FieldDesc& f = *o.field;
    // The slice points at the name held by the descriptor, not into the input, so it does not
    // depend on the input buffer's lifetime.
    if (f.type == T_ENUM && lower == 's') {
        const std::string* n = f.en->nameOf(static_cast<int>(o.v.i));
        e.s.buffer = const_cast<char*>(n->c_str());
        e.s.len = static_cast<int>(n->size());
    } else if (lower == 's' || lower == 'm') {
        // No copy is made: the slice is usable only while the bytes being decoded stay in place.
        e.s.buffer = const_cast<unsigned char*>(o.data);
        e.s.len = static_cast<int>(o.len);
    } else {
        e.i = o.v.i;
        e.f = o.v.f;
    }
    return e;
}

}  // namespace

// Belongs to the env's pattern set. It points to descriptors found through the env, so it must not
// be used once the env is gone.
struct pbc_pattern {
    pbc_env* env;
    const MsgDesc* desc;
    std::vector<PField> fields;  // record order
    std::string letters;
    int size = 0;
};

// Deletes directly because pbc_pattern_delete erases from the set this loop is iterating over.
void pbc_pattern_delete_all(pbc_env* env) {
    for (pbc_pattern* p : env->patterns) delete p;
    env->patterns.clear();
}

int pbc_pattern_size(const char* letters) {
    int n = 0;
    for (const char* c = letters; c && *c; ++c) n += slotSize(*c);
    return n;
}

// Reads the format as whitespace-separated pairs and appends one slot per pair. For "id %i name
// %s", id gets offset 0, name offset 4, and the size ends at 20. A name without its letter fails,
// and an early return frees the half-built pattern.
pbc_pattern* pbc_pattern_new(pbc_env* env, const char* type_name, const char* format) {
    const MsgDesc* desc = env ? env->find(type_name) : nullptr;
    if (!desc || !format) return nullptr;
    auto p = std::make_unique<pbc_pattern>();
    p->env = env;
    p->desc = desc;
    std::istringstream in(format);
    std::string name, spec;
    while (in >> name) {
        if (!(in >> spec) || spec.size() != 2 || spec[0] != '%') return nullptr;
        char letter = spec[1];
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        const FieldDesc* f = desc->byName(name.c_str());
        // An upper-case letter differs from its lower form, which marks the slot as an array; this
        // must agree with the descriptor.
        bool repeated = letter != lower;
        if (!f || f->repeated != repeated || !suits(lower, *f)) return nullptr;
        // A field may have only one slot, so naming it twice is refused.
        for (const auto& other : p->fields)
            if (other.f == f) return nullptr;
        p->fields.push_back({f, letter, p->size});
        p->letters += letter;
        p->size += slotSize(letter);
    }
    // Registered while the unique_ptr still owns it, so an exception from the insert does not leak
    // the pattern.
    env->patterns.insert(p.get());
    return p.release();
}

void pbc_pattern_delete(pbc_pattern* p) {
    if (!p) return;
    p->env->patterns.erase(p);
    delete p;
}

const char* pbc_pattern_letters(pbc_pattern* p) { return p->letters.c_str(); }

// Builds the whole encoding in a string before touching the output, so neither error code leaves
// partial bytes behind. slice->len is left unchanged: the caller gets the encoded size by
// subtracting the result from it, so 3 bytes packed into a 64-byte slice return 61.
int pbc_pattern_pack(pbc_pattern* p, void* input, pbc_slice* slice) {
    const unsigned char* rec = static_cast<const unsigned char*>(input);
    std::vector<const PField*> order;
    for (const auto& pf : p->fields) order.push_back(&pf);
    // Sorts pointers, leaving the record order alone, so the output follows field numbers however
    // the format was ordered.
    std::sort(order.begin(), order.end(), [](const PField* a, const PField* b) { return a->f->number < b->f->number; });
    std::string out;
    for (const PField* pf : order) {
        const FieldDesc& f = *pf->f;
        char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(pf->letter)));
        std::vector<Elem> elems;
        if (f.repeated) {
            ArrayImpl* a = arrayOf(rec + pf->offset);
            if (a) elems = a->items;
        } else {
            // A singular field becomes a one-element list, so the loop below serves both cases. A
            // null array gives an empty list and writes nothing.
            elems.push_back(readSlot(lower, rec + pf->offset));
        }
        std::string packed;
        for (const Elem& e : elems) {
            if (lower == 's' || lower == 'm') {
                // A null buffer is accepted only with length 0, where it stands for empty bytes.
                if (e.s.len < 0 || (e.s.len > 0 && !e.s.buffer)) return -2;
                std::string bytes(static_cast<const char*>(e.s.buffer ? e.s.buffer : ""), static_cast<size_t>(e.s.len));
                if (f.type == T_ENUM) {
                    int number;
                    if (!f.en->numberOf(bytes, &number)) return -2;
                    Scalar s;
                    s.i = normaliseInt(f, static_cast<uint64_t>(static_cast<int64_t>(number)));
                    // Singular fields that are not required are dropped when equal to their
                    // default; unpack fills that default back in. Repeated elements are kept even
                    // when they equal it, or the count would change.
                    if (!f.repeated && !f.required && s.i == f.defaultInt()) continue;
                    if (f.packed) { putScalar(packed, f, s); continue; }
                    putTag(out, f.number, W_VARINT);
                    putScalar(out, f, s);
                    continue;
                }
                if (!f.repeated && !f.required && lower == 's' && bytes == f.defaultBytes()) continue;
                // Presence of a message is told by its buffer, not its length: null means absent,
                // while a non-null buffer of length 0 is written as an empty message.
                if (!f.repeated && !f.required && lower == 'm' && !e.s.buffer) continue;
                putTag(out, f.number, W_LEN);
                putVarint(out, bytes.size());
                out += bytes;
                continue;
            }
            Scalar s;
            s.i = normaliseInt(f, e.i);
            s.f = e.f;
            if (!f.repeated && !f.required) {
                bool isDefault = (f.type == T_FLOAT || f.type == T_DOUBLE) ? s.f == f.defaultReal() : s.i == f.defaultInt();
                if (isDefault) continue;
            }
            if (f.packed) {
                // Packed elements gather without tags and are written after the loop under a
                // single tag and length.
                putScalar(packed, f, s);
                continue;
            }
            putTag(out, f.number, wireTypeOf(f.type));
            putScalar(out, f, s);
        }
        if (!packed.empty()) {
            putTag(out, f.number, W_LEN);
            putVarint(out, packed.size());
            out += packed;
        }
    }
    if (!slice || slice->len < 0 || out.size() > static_cast<size_t>(slice->len)) return -1;
    if (!out.empty()) std::memcpy(slice->buffer, out.data(), out.size());
    return slice->len - static_cast<int>(out.size());
}

// The record's old contents are overwritten, not freed, so arrays left from an earlier use must be
// closed first.
int pbc_pattern_unpack(pbc_pattern* p, pbc_slice* slice, void* output) {
    unsigned char* rec = static_cast<unsigned char*>(output);
    // Comes before the slice check, so even a rejected slice leaves null arrays that
    // pbc_pattern_close_arrays can handle. The pushes during the walk also rely on these nulls.
    std::memset(rec, 0, static_cast<size_t>(p->size));
    if (!slice || slice->len < 0 || (slice->len > 0 && !slice->buffer)) return -1;
    // Defaults first; present fields overwrite them.
    for (const auto& pf : p->fields) {
        const FieldDesc& f = *pf.f;
        char lower = pf.letter;
        // The zeroed slot is already right here: an empty array, or a null slice for an absent
        // message.
        if (f.repeated || lower == 'm') continue;
        Elem e;
        if (lower == 's') {
            if (f.type == T_ENUM) {
                const std::string* n = f.en->nameOf(static_cast<int>(f.defaultInt()));
                if (n) e.s = pbc_slice{const_cast<char*>(n->c_str()), static_cast<int>(n->size())};
            } else if (f.hasDefault) {
                // Descriptor text; bytes defaults with escapes are kept as written.
                e.s = pbc_slice{const_cast<char*>(f.defaultText.c_str()), static_cast<int>(f.defaultText.size())};
            }
        } else {
            e.i = f.defaultInt();
            e.f = f.defaultReal();
        }
        writeSlot(lower, rec + pf.offset, e);
    }
    bool ok = walk(*p->desc, static_cast<const unsigned char*>(slice->buffer), static_cast<size_t>(slice->len),
                   [&](const Occurrence& o) {
                       for (const auto& pf : p->fields) {
                           if (pf.f != o.field) continue;
                           char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(pf.letter)));
                           Elem e = fromOccurrence(lower, o);
                           if (o.field->repeated) arrayFor(rec + pf.offset)->items.push_back(e);
                           else writeSlot(lower, rec + pf.offset, e);
                       }
                   });
    if (!ok) {
        // Frees the arrays filled before the failure, so the caller has none to close. Singular
        // slots may still hold values decoded up to that point.
        pbc_pattern_close_arrays(p, output);
        return -1;
    }
    return 0;
}

void pbc_pattern_close_arrays(pbc_pattern* p, void* record) {
    unsigned char* rec = static_cast<unsigned char*>(record);
    for (const auto& pf : p->fields) {
        if (!pf.f->repeated) continue;
        delete arrayOf(rec + pf.offset);
        // Clearing the pointer makes a second call harmless and lets the record be filled again.
        std::memset(rec + pf.offset, 0, sizeof(void*));
    }
}

int pbc_array_size(pbc_array array) {
    ArrayImpl* a = arrayOf(array);
    return a ? static_cast<int>(a->items.size()) : 0;
}

uint32_t pbc_array_integer(pbc_array array, int index, uint32_t* hi) {
    ArrayImpl* a = arrayOf(array);
    // A missing array or an index out of range reads as 0, which the caller cannot tell from a
    // stored 0 without pbc_array_size.
    uint64_t v = (a && index >= 0 && index < static_cast<int>(a->items.size())) ? a->items[static_cast<size_t>(index)].i : 0;
    if (hi) *hi = static_cast<uint32_t>(v >> 32);
    return static_cast<uint32_t>(v);
}

double pbc_array_real(pbc_array array, int index) {
    ArrayImpl* a = arrayOf(array);
    return (a && index >= 0 && index < static_cast<int>(a->items.size())) ? a->items[static_cast<size_t>(index)].f : 0;
}

// Points into the list itself, so a later push may move the elements and leave the pointer
// dangling. Null when the index is out of range.
pbc_slice* pbc_array_slice(pbc_array array, int index) {
    ArrayImpl* a = arrayOf(array);
    return (a && index >= 0 && index < static_cast<int>(a->items.size())) ? &a->items[static_cast<size_t>(index)].s : nullptr;
}

void pbc_array_push_integer(pbc_array array, uint32_t low, uint32_t hi) {
    Elem e;
    // Joins the two halves: low 1 and hi 2 give 0x200000001. A negative number needs its sign bits
    // in hi as well.
    e.i = uint64_t(low) | uint64_t(hi) << 32;
    arrayFor(array)->items.push_back(e);
}

void pbc_array_push_real(pbc_array array, double v) {
    Elem e;
    e.f = v;
    arrayFor(array)->items.push_back(e);
}

// Stores only the address and length, so the bytes must stay alive until the record has been
// packed.
void pbc_array_push_slice(pbc_array array, pbc_slice* s) {
    Elem e;
    e.s = *s;
    arrayFor(array)->items.push_back(e);
}
