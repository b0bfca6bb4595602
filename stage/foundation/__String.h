#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"

#include <string>

namespace stage {

class DataVisitor;

// Reference-counted byte string with number conversions, kept for scripts and older
// code. Every create returns an autoreleased object.
class __String : public Ref, public Clonable {
public:
    __String();
    explicit __String(const char* str);
    explicit __String(const std::string& str);

    static __String* create(const std::string& str);
    // The bytes up to the first zero byte; null for a null buffer.
    static __String* createWithData(const unsigned char* data, size_t nLen);
    // The file's text; an empty string object for a missing file. Defined by the platform library.
    static __String* createWithContentsOfFile(const std::string& fileName);

    ~__String() override;

    const char* getCString() const { return string.c_str(); }
    int length() const { return static_cast<int>(string.length()); }
    // Empty text gives 0 (false) for all of these.
    int intValue() const;
    unsigned int uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for "", "0" and "false" only.
    bool boolValue() const;
    // strcmp of the text and str.
    int compare(const char* str) const;

    // Same bytes as another __String; false for null or any other type.
    virtual bool isEqual(const Ref* object);
    virtual void acceptVisitor(DataVisitor& visitor);
    __String* clone() const override;

    std::string string;
};

}  // namespace stage
