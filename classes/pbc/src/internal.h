#pragma once
// Descriptors and wire helpers shared by the codec's files.
#include "classes/pbc/src/pbc.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pbc_internal {

// protobuf field types (FieldDescriptorProto.Type)
enum FieldType {
    T_DOUBLE = 1, T_FLOAT = 2, T_INT64 = 3, T_UINT64 = 4, T_INT32 = 5, T_FIXED64 = 6, T_FIXED32 = 7,
    T_BOOL = 8, T_STRING = 9, T_GROUP = 10, T_MESSAGE = 11, T_BYTES = 12, T_UINT32 = 13, T_ENUM = 14,
    T_SFIXED32 = 15, T_SFIXED64 = 16, T_SINT32 = 17, T_SINT64 = 18
};

struct MsgDesc;
struct EnumDesc {
    std::string name;
    std::vector<std::pair<std::string, int>> values;  // declaration order
    const std::string* nameOf(int number) const;
    bool numberOf(const std::string& n, int* out) const;
};

struct FieldDesc {
    std::string name;
    int number = 0;
    bool repeated = false;
    bool required = false;
    int type = 0;
    std::string typeName;  // full name, no leading dot
    bool packed = false;
    bool presence = true;  // false for proto3 singular scalars without 'optional'
    bool hasDefault = false;
    std::string defaultText;
    const MsgDesc* msg = nullptr;
    const EnumDesc* en = nullptr;
    int code() const;  // library type code, without PBC_REPEATED
    // Default value of a scalar field, as a 64-bit integer / double / bytes.
    uint64_t defaultInt() const;
    double defaultReal() const;
    std::string defaultBytes() const;
};

struct MsgDesc {
    std::string name;
    std::vector<FieldDesc> fields;  // sorted by number
    const FieldDesc* byName(const char* key) const;
    const FieldDesc* byNumber(int number) const;
};

// Wire types
enum { W_VARINT = 0, W_I64 = 1, W_LEN = 2, W_SGROUP = 3, W_EGROUP = 4, W_I32 = 5 };

int wireTypeOf(int fieldType);
bool isPackable(int fieldType);

struct Reader {
    const unsigned char* p;
    const unsigned char* end;
    bool varint(uint64_t* v);
    bool fixed32(uint32_t* v);
    bool fixed64(uint64_t* v);
    bool bytes(const unsigned char** data, size_t* len);
    bool skip(int wireType, int depth = 0);
    bool done() const { return p >= end; }
};

void putVarint(std::string& out, uint64_t v);
void putFixed32(std::string& out, uint32_t v);
void putFixed64(std::string& out, uint64_t v);
void putTag(std::string& out, int number, int wireType);

// A scalar as it travels: integers as 64-bit two's complement, reals as double.
struct Scalar {
    uint64_t i = 0;
    double f = 0;
};
// Reads one value of a scalar field of the given wire type; false on malformed bytes.
bool readScalar(Reader& r, const FieldDesc& f, Scalar* out);
// Appends one scalar value without tag.
void putScalar(std::string& out, const FieldDesc& f, const Scalar& v);
// Whether a proto3 field without presence holds its zero value.
bool isZero(const FieldDesc& f, const Scalar& v);

// Normalises an integer for the field's type (32-bit types keep 32 significant bits).
uint64_t normaliseInt(const FieldDesc& f, uint64_t v);

}  // namespace pbc_internal

struct pbc_rmessage;
struct pbc_wmessage;
struct pbc_pattern;

struct pbc_env {
    std::map<std::string, pbc_internal::MsgDesc> msgs;
    std::map<std::string, pbc_internal::EnumDesc> enums;
    std::string error;
    std::set<pbc_rmessage*> rmessages;
    std::set<pbc_wmessage*> wmessages;
    std::set<pbc_pattern*> patterns;
    const pbc_internal::MsgDesc* find(const char* name) const;
};

// Shared by rmessage and decode.
namespace pbc_internal {
// One decoded field occurrence.
struct Occurrence {
    const FieldDesc* field;
    Scalar v;                 // scalars
    const unsigned char* data = nullptr;  // strings, bytes, messages
    size_t len = 0;
};
// Walks a message's bytes, calling back per known field occurrence (packed elements one
// by one). False when the bytes are malformed.
template <typename F>
bool walk(const MsgDesc& m, const unsigned char* data, size_t len, F&& each);
}  // namespace pbc_internal

#include "classes/pbc/src/walk.inl"
