/*
 * Turns a JSON reply into BridgeValues and reads single fields from them tolerantly. parse accepts
 * only an object at the top and converts it recursively; integerField and textField then accept a
 * field as either number or text, and isLoginSuccess builds on such reads to judge a whole reply.
 */
#include "ComPlatfrom/load/PassportReply.h"

#include "ComPlatfrom/kit/Bitmap.h"

#include <rapidjson/document.h>

#include <climits>
#include <cmath>
#include <cstdlib>

namespace stage::account {

namespace {
constexpr int kReplyDepthLimit = 8;

// The checks run from narrow to wide, because rapidjson's IsNumber is also true for integers.
// 3000000000 exceeds the int limit of 2147483647, so it fails IsInt and becomes the text
// "3000000000".
std::optional<BridgeValue> replyValue(const rapidjson::Value& value, int depth) {
    if (value.IsBool()) return BridgeValue::ofBool(value.GetBool());
    if (value.IsInt()) return BridgeValue::ofInt(value.GetInt());
    // Beyond the bridge's int: its decimal text, which is what the screens read anyway.
    if (value.IsInt64()) return BridgeValue::ofString(std::to_string(value.GetInt64()));
    // Reached only by integers above 9223372036854775807.
    if (value.IsUint64()) return BridgeValue::ofString(std::to_string(value.GetUint64()));
    if (value.IsNumber()) return BridgeValue::ofFloat(static_cast<float>(value.GetDouble()));
    if (value.IsString()) return BridgeValue::ofString(std::string(value.GetString(), value.GetStringLength()));
    if (value.IsObject() && depth < kReplyDepthLimit) {
        BridgeValue dictionary = BridgeValue::dictionary();
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it)
            if (auto member = replyValue(it->value, depth + 1))
                dictionary.set(std::string(it->name.GetString(), it->name.GetStringLength()), std::move(*member));
        return dictionary;
    }
    if (value.IsNull()) return BridgeValue::nil();
    // Arrays end here, and so do objects at depth 8, counting the reply itself as 0. The caller
    // then leaves out that one member and keeps the rest.
    return std::nullopt;
}
}  // namespace

std::optional<BridgeValue> PassportReply::parse(const std::string& body) {
    rapidjson::Document document;
    // Iterative: a deeply nested body cannot exhaust the stack.
    document.Parse<rapidjson::kParseIterativeFlag>(body.data(), body.size());
    if (document.HasParseError() || !document.IsObject()) return std::nullopt;
    return replyValue(document, 0);
}

// A missing or unconvertible field gives 0, which callers cannot tell from a real 0.
int64_t PassportReply::integerField(const BridgeValue& reply, const std::string& key) {
    const BridgeValue* isok = reply.get(key);
    if (!isok) return 0;
    switch (isok->kind) {
    case BridgeValue::Kind::Int: return isok->integer;
    case BridgeValue::Kind::Bool: return isok->boolean ? 1 : 0;
    case BridgeValue::Kind::Float:
        // The bound lies below 2^63, about 9.22e18, so the cast cannot overflow.
        return std::isfinite(isok->number) && std::fabs(isok->number) < 9e18f ? static_cast<int64_t>(isok->number) : 0;
    case BridgeValue::Kind::String: {
        const char* text = isok->text.c_str();
        char* end = nullptr;
        const long long code = std::strtoll(text, &end, 10);
        // Leading digits are enough: "12ab" gives 12, while "abc" moves end nowhere and gives 0.
        // Values out of range stop at the limits of long long.
        return end != text ? static_cast<int64_t>(code) : 0;
    }
    default: return 0;
    }
}

bool PassportReply::isImage(const std::string& bytes) { return Bitmap::fromData(bytes) != nullptr; }

std::optional<std::string> PassportReply::textField(const BridgeValue& reply, const std::string& key) {
    const BridgeValue* value = reply.get(key);
    if (!value) return std::nullopt;
    switch (value->kind) {
    case BridgeValue::Kind::String: return value->text;
    case BridgeValue::Kind::Int: return std::to_string(value->integer);
    case BridgeValue::Kind::Float:
        // Only whole numbers become text: 3.0 gives "3", 3.5 gives none.
        if (std::isfinite(value->number) && std::floor(value->number) == value->number && std::fabs(value->number) < 9e15)
            return std::to_string(static_cast<int64_t>(value->number));
        return std::nullopt;
    default: return std::nullopt;
    }
}

bool PassportReply::isLoginSuccess(const BridgeValue* reply) {
    // The null test must come first, as the others dereference reply.
    if (!reply || reply->kind != BridgeValue::Kind::Dictionary || reply->entries.empty() || resultCode(*reply) != 0)
        return false;
    const std::optional<std::string> uid = textField(*reply, "uid");
    const std::optional<std::string> token = textField(*reply, "Token");
    // Code 0 is not enough: both fields must be present and not empty. A numeric uid such as 42
    // passes as "42".
    return uid && !uid->empty() && token && !token->empty();
}

}  // namespace stage::account
