/*
 * Converts an account record to JSON text and back. Encoding leaves the password out while
 * decoding still accepts one, so a record that is encoded and decoded again comes back with an
 * empty password. The text form of decode only parses, then hands the root object to the other
 * overload, which checks the fields for both.
 */
#include "ComPlatfrom/common/UserInfo.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace stage::account {

std::shared_ptr<UserInfo> UserInfo::createInstance(int64_t type, const std::optional<std::string>& acc,
                                                   const std::optional<std::string>& name,
                                                   const std::optional<std::string>& pwd) {
    auto info = std::make_shared<UserInfo>();
    info->type_ = type;
    info->acc_ = acc.value_or("");
    info->name_ = name.value_or("");
    info->pwd_ = pwd.value_or("");
    return info;
}

std::string UserInfo::encode() const {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("yjtype");
    writer.Int64(type_);
    writer.Key("yjacc");
    // Passing the size keeps a text with an embedded NUL whole, and the writer does the escaping.
    writer.String(acc_.data(), static_cast<rapidjson::SizeType>(acc_.size()));
    writer.Key("yjname");
    writer.String(name_.data(), static_cast<rapidjson::SizeType>(name_.size()));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

namespace {
std::string userInfoText(const rapidjson::Value& object, const char* key) {
    auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) return std::string();
    return std::string(it->value.GetString(), it->value.GetStringLength());
}
}  // namespace

std::shared_ptr<UserInfo> UserInfo::decode(const std::string& json) {
    rapidjson::Document document;
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject()) return nullptr;
    return decode(document);
}

std::shared_ptr<UserInfo> UserInfo::decode(const rapidjson::Value& object) {
    if (!object.IsObject()) return nullptr;
    auto acc = object.FindMember("yjacc");
    // The account is the one required field. Only its type is tested, so an empty text still
    // yields a record.
    if (acc == object.MemberEnd() || !acc->value.IsString()) return nullptr;
    auto info = std::make_shared<UserInfo>();
    auto type = object.FindMember("yjtype");
    // A missing, fractional or out-of-range number leaves the type at 0 instead of rejecting the
    // record.
    if (type != object.MemberEnd() && type->value.IsInt64()) info->type_ = type->value.GetInt64();
    info->acc_ = userInfoText(object, "yjacc");
    info->name_ = userInfoText(object, "yjname");
    info->pwd_ = userInfoText(object, "yjpwd");
    return info;
}

}  // namespace stage::account
