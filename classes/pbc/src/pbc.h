#pragma once
// The game's protobuf codec: message descriptors registered from a serialized
// FileDescriptorSet, read messages (decoded), write messages (encoded), a walk of a
// message's fields, and patterns (fixed-layout records for one message type).
// Encodings follow the protobuf wire format.
//
// Choices where the wire format leaves room:
// - Field type codes: int32, uint32, sint32 -> PBC_INT; int64, sint64 -> PBC_INT64;
//   uint64 -> PBC_UINT; fixed32, sfixed32 -> PBC_FIXED32; fixed64, sfixed64 ->
//   PBC_FIXED64; float, double -> PBC_REAL; bool, enum, string, bytes, message their own.
//   Groups are not supported (skipped as unknown fields when decoding).
// - Writing emits fields in field-number order, repeated elements in the order written;
//   repeated scalars are packed in proto3 files (unless [packed=false]) and where
//   [packed=true] is set. proto3 fields without presence are left out when they hold
//   their zero value. A singular field written twice keeps the last value.
// - Reading accepts packed and unpacked repeated scalars alike; a singular field that
//   appears twice reads as its last value; unknown fields, fields whose wire type does
//   not match their declaration and enum numbers the enum does not define are skipped.
// - Absent fields read as their default: the descriptor's [default=...], else zero, the
//   empty string, false, or an enum's first value (proto2) / value 0 (proto3).
//   pbc_decode reports only the fields present, in wire order.
// - Enums are written and read by name through the string calls, by number through the
//   integer calls.
#include <cstdint>

#define PBC_NOEXIST (-1)
#define PBC_INT 1
#define PBC_REAL 2
#define PBC_BOOL 3
#define PBC_ENUM 4
#define PBC_STRING 5
#define PBC_MESSAGE 6
#define PBC_FIXED64 7
#define PBC_FIXED32 8
#define PBC_BYTES 9
#define PBC_INT64 10
#define PBC_UINT 11
#define PBC_REPEATED 128

struct pbc_slice {
    void* buffer;
    int len;
};

struct pbc_env;
struct pbc_rmessage;
struct pbc_wmessage;
struct pbc_pattern;

// A repeated field inside a pattern record: an opaque 64-byte block.
struct pbc_array_block {
    unsigned char opaque[64];
};
typedef pbc_array_block pbc_array[1];

pbc_env* pbc_new();
// Frees the env and every message and pattern made from it.
void pbc_delete(pbc_env* env);
// 0 on success, non-zero when the bytes are not a FileDescriptorSet.
int pbc_register(pbc_env* env, pbc_slice* slice);
// Without key: non-zero when the message type is known. With key: the field's type code
// (| PBC_REPEATED), 0 when unknown; *type_name gets the message or enum type's name.
int pbc_type(pbc_env* env, const char* type_name, const char* key, const char** type);
const char* pbc_error(pbc_env* env);

// Null when the type is unknown or the bytes do not decode. The message keeps a copy.
pbc_rmessage* pbc_rmessage_new(pbc_env* env, const char* type_name, pbc_slice* slice);
void pbc_rmessage_delete(pbc_rmessage* m);
uint32_t pbc_rmessage_integer(pbc_rmessage* m, const char* key, int index, uint32_t* hi);
double pbc_rmessage_real(pbc_rmessage* m, const char* key, int index);
const char* pbc_rmessage_string(pbc_rmessage* m, const char* key, int index, int* sz);
// Owned by m; an absent message reads as an empty one. Null when key is no message field.
pbc_rmessage* pbc_rmessage_message(pbc_rmessage* m, const char* key, int index);
int pbc_rmessage_size(pbc_rmessage* m, const char* key);

pbc_wmessage* pbc_wmessage_new(pbc_env* env, const char* type_name);
// Frees a root write message with all its nested ones (nested ones die with their root).
void pbc_wmessage_delete(pbc_wmessage* m);
// 0, or non-zero when the key is unknown or the field takes no such value.
int pbc_wmessage_integer(pbc_wmessage* m, const char* key, uint32_t low, uint32_t hi);
int pbc_wmessage_real(pbc_wmessage* m, const char* key, double v);
int pbc_wmessage_string(pbc_wmessage* m, const char* key, const char* v, int len);
pbc_wmessage* pbc_wmessage_message(pbc_wmessage* m, const char* key);
// The encoding, owned by m and valid until m is deleted or this is called again.
void* pbc_wmessage_buffer(pbc_wmessage* m, pbc_slice* slice);

union pbc_value {
    struct {
        uint32_t low;
        uint32_t hi;
    } i;
    double f;
    pbc_slice s;
    struct {
        int id;
        const char* name;
    } e;
};

// (ud, type code, type name of a message or enum field, value, field number, field name)
typedef void (*pbc_decoder)(void* ud, int type, const char* type_name, union pbc_value* v, int id, const char* key);
// >= 0 on success, < 0 when the type is unknown or the bytes do not decode.
int pbc_decode(pbc_env* env, const char* type_name, pbc_slice* slice, pbc_decoder f, void* ud);

// format: "name %L name %L ...", one field per pair, L a record letter (i b p d u r x s m;
// an upper-case letter is a repeated field). Records lay the fields out back to back
// (4, 8, 16 or 64 bytes, see pbc_pattern_size). Null when a name is unknown or the
// letter does not suit the field.
pbc_pattern* pbc_pattern_new(pbc_env* env, const char* type_name, const char* format);
void pbc_pattern_delete(pbc_pattern* p);
// The record letters of the pattern, in order ("is" for "id %i name %s").
const char* pbc_pattern_letters(pbc_pattern* p);
// Record bytes for a string of record letters.
int pbc_pattern_size(const char* letters);
// Encodes the record into slice: the bytes left over (>= 0), -1 when it does not fit,
// -2 when the record holds what the type cannot take (an unknown enum name, a bad slice).
int pbc_pattern_pack(pbc_pattern* p, void* input, pbc_slice* slice);
// 0, or < 0 when the bytes do not decode. String and message slices point into slice.
int pbc_pattern_unpack(pbc_pattern* p, pbc_slice* slice, void* output);
// Frees the arrays of a record.
void pbc_pattern_close_arrays(pbc_pattern* p, void* record);

int pbc_array_size(pbc_array array);
uint32_t pbc_array_integer(pbc_array array, int index, uint32_t* hi);
double pbc_array_real(pbc_array array, int index);
pbc_slice* pbc_array_slice(pbc_array array, int index);
void pbc_array_push_integer(pbc_array array, uint32_t low, uint32_t hi);
void pbc_array_push_real(pbc_array array, double v);
void pbc_array_push_slice(pbc_array array, pbc_slice* s);
