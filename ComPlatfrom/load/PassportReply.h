#pragma once
// How a passport reply body is read: JSON into a dictionary, the "isok" result code, and
// whether avatar bytes are an image.
#include "stage/platform/linux/BridgeValue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace stage::account {

class PassportReply {
public:
    // The body as a dictionary; none when it is not a JSON object. Arrays are left out
    // (no reply field is one) and nesting deeper than a few levels is dropped.
    static std::optional<BridgeValue> parse(const std::string& body);
    // A number or numeric text; absent, null or anything else reads 0.
    static int64_t resultCode(const BridgeValue& reply);
    static bool isImage(const std::string& bytes);
};

}  // namespace stage::account
