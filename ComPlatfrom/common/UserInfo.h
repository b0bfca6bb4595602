#pragma once
// One account saved on this device. A record is stored as a JSON object with "yjtype",
// "yjacc" and "yjname"; the password digest lives in the credential store, and an older
// record that still carries it under "yjpwd" is read with it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <rapidjson/fwd.h>

namespace stage::account {

class UserInfo {
public:
    // Absent texts become "".
    static std::shared_ptr<UserInfo> createInstance(int64_t type, const std::optional<std::string>& acc,
                                                    const std::optional<std::string>& name,
                                                    const std::optional<std::string>& pwd);

    int64_t mType() const { return type_; }
    const std::string& mAcc() const { return acc_; }
    const std::string& mName() const { return name_; }
    const std::string& mPwd() const { return pwd_; }
    void setMType(int64_t type) { type_ = type; }
    void setMAcc(std::string acc) { acc_ = std::move(acc); }
    void setMName(std::string name) { name_ = std::move(name); }
    void setMPwd(std::string pwd) { pwd_ = std::move(pwd); }

    // The stored record: type, account name and nickname, never the digest.
    std::string encode() const;
    // A record from its stored JSON text, with "yjpwd" when present; none for a text that
    // is not an object or has no text "yjacc".
    static std::shared_ptr<UserInfo> decode(const std::string& json);
    static std::shared_ptr<UserInfo> decode(const rapidjson::Value& object);

private:
    int64_t type_ = 0;
    std::string acc_;
    std::string name_;
    std::string pwd_;
};

}  // namespace stage::account
