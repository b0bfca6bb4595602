#pragma once

#include <cstddef>
#include <string>

#include "stage/foundation/Value.h"

namespace stage {

// Reader and writer of XML property lists: <plist> holding one object made of <dict>
// (alternating <key> and value), <array>, <string>, <integer>, <real>, <true/> and
// <false/>. <date> and <data> are recognised and left out of the result.
//
// Reading: integers arrive as INTEGER (the low 32 bits, as a signed int), reals as
// DOUBLE, booleans as BOOLEAN, strings as STRING. A bare <dict> or <array> without the
// <plist> wrapper is accepted.
// Writing: INTEGER, FLOAT, DOUBLE, BOOLEAN, STRING, VECTOR and MAP; other kinds are left
// out. Dictionary keys are written in sorted order so files are stable.
class PropertyList {
public:
    enum class Result {
        OK,
        // Well-formed, but the root object is not of the kind asked for.
        WRONG_ROOT,
        // Not XML, or XML that is not a property list (the message says why).
        MALFORMED,
    };

    // Parses length bytes of text. On OK, out holds the converted root; otherwise it is
    // left empty and, for MALFORMED, *error (when given) says what is wrong.
    static Result readDictionary(const char* text, size_t length, ValueMap& out,
                                 std::string* error = nullptr);
    static Result readArray(const char* text, size_t length, ValueVector& out,
                            std::string* error = nullptr);

    // The whole property-list document for a dictionary root.
    static std::string writeDictionary(const ValueMap& dict);
};

}  // namespace stage
