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
    // "isok": a number or numeric text; absent, null or anything else reads 0.
    static int64_t resultCode(const BridgeValue& reply) { return integerField(reply, "isok"); }
    // A field read as an integer the same way ("itype", say).
    static int64_t integerField(const BridgeValue& reply, const std::string& key);
    static bool isImage(const std::string& bytes);
    // A field that is a text, or a number read as its decimal text; none otherwise.
    static std::optional<std::string> textField(const BridgeValue& reply, const std::string& key);
    // A login reply that logs in: present, "isok" 0, and a non-empty "uid" and "Token".
    static bool isLoginSuccess(const BridgeValue* reply);
};

}  // namespace stage::account
