#pragma once
// What the account platform remembers between runs, in the user-defaults store: the
// saved accounts (most recent first), the logout flag and the URL of the cached avatar.
// The list is one JSON text under "userarray"; the digests go to the credential store
// only. Nothing is held in memory: every call reads the store. Main thread only.
#include "ComPlatfrom/common/UserInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace stage {
class UserDefaultStore;
}

namespace stage::account {

class SaveData {
public:
    static constexpr const char* kUpdateDataKey = "updatedata_1.0.0";
    static constexpr const char* kUserArrayKey = "userarray";
    static constexpr const char* kUserIsLogoutKey = "userislogout";
    static constexpr const char* kUserImgPathKey = "userimgpath";

    // Runs the first-run initialisation when it creates the instance.
    static SaveData* shareInstance();
    // Tests: the next shareInstance starts over, as after a restart.
    static void destroyInstance();

    void init_1_0_0();

    std::vector<std::shared_ptr<UserInfo>> getUserArray();
    // False (and the stored list unchanged) when the digests could not be stored.
    bool setUserArray(const std::vector<std::shared_ptr<UserInfo>>& list);
    bool getIsLogout();
    void setIsLogout(bool logout);
    std::optional<std::string> getUserImgPath();
    void setUserImgPath(const std::string& path);

    // Test hooks.
    std::string preferencesPath();
    std::string credentialsPath();
    // The stored value as JSON text; none when absent.
    std::optional<std::string> rawPreference(const std::string& key);
    // Stores a value given as JSON text; false for text that does not parse, except under
    // "userarray", which keeps any text.
    bool setRawPreference(const std::string& key, const std::string& json);
    std::optional<std::string> credential(const std::string& account);

private:
    SaveData() = default;
    static UserDefaultStore& store();
};

}  // namespace stage::account
