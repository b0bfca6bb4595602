#pragma once
// Base64 of the account platform (RFC 4648 alphabet, "=" padding, no line breaks) with a
// lenient decoder: whitespace and every "=" are skipped; anything else outside the
// alphabet, non-ASCII text or a lone last character gives none, never partial bytes.
#include <optional>
#include <string>

namespace stage::account {

class Base64 {
public:
    static std::string base64Encoding(const std::string& bytes);
    static std::optional<std::string> dataWithBase64EncodedString(const std::string& text);
};

}  // namespace stage::account
