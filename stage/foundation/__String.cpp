/*
 * Wraps a std::string as an autoreleased object and converts its text to numbers on each call,
 * caching nothing, so changes to the public string field show at once.
 */
#include "stage/foundation/__String.h"

#include "stage/foundation/DataVisitor.h"
#include "stage/foundation/Utils.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace stage {

__String::__String() = default;
__String::__String(const char* str) : string(str ? str : "") {}
__String::__String(const std::string& str) : string(str) {}
__String::~__String() = default;

__String* __String::create(const std::string& str) {
    auto* object = new __String(str);
    object->autorelease();
    return object;
}

__String* __String::createWithData(const unsigned char* data, size_t nLen) {
    if (!data) return nullptr;
    // The text stops at the first zero byte, as a C string would.
    const void* zero = std::memchr(data, 0, nLen);
    // Without a zero byte all nLen bytes are taken; the bytes 'a', 'b', 0, 'c' give a length of 2.
    size_t length = zero ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - data) : nLen;
    std::string text;
    try {
        text.assign(reinterpret_cast<const char*>(data), length);
    } catch (const std::bad_alloc&) {
        // Running out of memory during this copy is reported as null instead of an exception.
        return nullptr;
    }
    return create(text);
}

int __String::intValue() const { return string.empty() ? 0 : std::atoi(string.c_str()); }

unsigned int __String::uintValue() const {
    // Parsed as signed and then converted, so "-1" gives the largest unsigned int.
    return string.empty() ? 0u : static_cast<unsigned int>(std::atoi(string.c_str()));
}

float __String::floatValue() const {
    return string.empty() ? 0.0f : static_cast<float>(utils::atof(string.c_str()));
}

double __String::doubleValue() const { return string.empty() ? 0.0 : utils::atof(string.c_str()); }

// The match is exact, so "0.0", "False" and " 0" all count as true.
bool __String::boolValue() const { return !(string.empty() || string == "0" || string == "false"); }

// A null str is compared as empty text.
int __String::compare(const char* str) const { return std::strcmp(string.c_str(), str ? str : ""); }

bool __String::isEqual(const Ref* object) {
    auto* other = dynamic_cast<const __String*>(object);
    return other && other->string == string;
}

void __String::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__String* __String::clone() const { return create(string); }

}  // namespace stage
