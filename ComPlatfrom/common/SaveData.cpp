/*
 * Translates between account objects and the text and flags kept in the preferences store. An
 * account list is split on saving: the encoded accounts go to the preferences as one JSON array,
 * while the digests go to the credential store keyed by account name, and getUserArray joins the
 * two again. shareInstance creates the object on first use and runs init_1_0_0, which seeds the
 * defaults once. The setters synchronise the store before they return.
 */
#include "ComPlatfrom/common/SaveData.h"

#include "ComPlatfrom/common/CredentialStore.h"
#include "stage/foundation/Log.h"
#include "stage/platform/UserDefault.h"
#include "stage/platform/linux/UserDefaultStore.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>

namespace stage::account {

namespace {
// Returning a reference to the pointer lets shareInstance fill it and destroyInstance clear it, so
// the object can be created again later.
SaveData*& saveDataInstance() {
    static SaveData* instance = nullptr;
    return instance;
}

std::string jsonQuoted(const std::string& text) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}
}  // namespace

SaveData* SaveData::shareInstance() {
    SaveData*& instance = saveDataInstance();
    if (!instance) {
        instance = new SaveData();
        instance->init_1_0_0();
    }
    return instance;
}

void SaveData::destroyInstance() {
    delete saveDataInstance();
    saveDataInstance() = nullptr;
}

UserDefaultStore& SaveData::store() { return *UserDefault::getInstance()->store(); }

void SaveData::init_1_0_0() {
    UserDefaultStore& prefs = store();
    auto done = prefs.get(kUpdateDataKey);
    // The marker is itself stored, so later runs stop here and keep the saved accounts, logout
    // flag and image path instead of resetting them.
    if (done && done->toBool()) return;
    prefs.set(kUpdateDataKey, UserDefaultStore::Entry::fromBool(true));
    prefs.set(kUserArrayKey, UserDefaultStore::Entry::fromString("[]"));
    prefs.set(kUserIsLogoutKey, UserDefaultStore::Entry::fromBool(false));
    prefs.set(kUserImgPathKey, UserDefaultStore::Entry::fromString(""));
    prefs.synchronize();
}

std::vector<std::shared_ptr<UserInfo>> SaveData::getUserArray() {
    std::vector<std::shared_ptr<UserInfo>> list;
    auto entry = store().get(kUserArrayKey);
    if (!entry || entry->kind != UserDefaultStore::Kind::String) return list;
    rapidjson::Document document;
    // Text that does not parse, or parses to something other than an array, gives an empty list,
    // the same result as a missing entry.
    if (document.Parse(entry->text.data(), entry->text.size()).HasParseError() || !document.IsArray())
        return list;
    const auto digests = CredentialStore::shared().readAll();
    for (const auto& block : document.GetArray()) {
        std::shared_ptr<UserInfo> info = UserInfo::decode(block);
        // A block that cannot be decoded is dropped on its own; the accounts around it still load.
        if (!info) continue;
        auto digest = digests.find(info->mAcc());
        // An account without a stored digest stays in the list with whatever mPwd decode gave it.
        if (digest != digests.end()) info->setMPwd(digest->second);
        list.push_back(std::move(info));
    }
    return list;
}

bool SaveData::setUserArray(const std::vector<std::shared_ptr<UserInfo>>& list) {
    // The head is the most recent login, so its digest wins over a later duplicate.
    std::map<std::string, std::string> digests;
    std::string blocks = "[";
    for (const auto& info : list) {
        if (!info) continue;
        // emplace leaves an existing key alone, which is what lets the first occurrence win. Since
        // this map replaces the whole credential store, an account missing from the list, or
        // present only with an empty mPwd, has no digest afterwards.
        if (!info->mPwd().empty()) digests.emplace(info->mAcc(), info->mPwd());
        // A length of 1 means only the opening bracket is there, so no comma is due. Testing the
        // text rather than the index stays right when null elements are skipped: null, A, B gives
        // [A,B].
        if (blocks.size() > 1) blocks += ',';
        blocks += info->encode();
    }
    blocks += ']';
    // Digests first: a list written without them would lose them.
    if (!CredentialStore::shared().replaceAll(digests)) {
        log("VADedAdedivuz: the saved accounts were not written");
        return false;
    }
    store().set(kUserArrayKey, UserDefaultStore::Entry::fromString(blocks));
    store().synchronize();
    return true;
}

bool SaveData::getIsLogout() {
    auto entry = store().get(kUserIsLogoutKey);
    return entry && entry->toBool();
}

void SaveData::setIsLogout(bool logout) {
    store().set(kUserIsLogoutKey, UserDefaultStore::Entry::fromBool(logout));
    store().synchronize();
}

std::optional<std::string> SaveData::getUserImgPath() {
    auto entry = store().get(kUserImgPathKey);
    // Absent and empty differ here: after the first-run setup the entry exists with an empty text,
    // so the result is an empty string, not nullopt.
    if (!entry) return std::nullopt;
    return entry->toString();
}

void SaveData::setUserImgPath(const std::string& path) {
    store().set(kUserImgPathKey, UserDefaultStore::Entry::fromString(path));
    store().synchronize();
}

std::string SaveData::preferencesPath() { return store().path(); }

std::string SaveData::credentialsPath() { return CredentialStore::shared().path(); }

std::optional<std::string> SaveData::rawPreference(const std::string& key) {
    auto entry = store().get(key);
    if (!entry) return std::nullopt;
    switch (entry->kind) {
    case UserDefaultStore::Kind::Bool: return std::string(entry->toBool() ? "true" : "false");
    case UserDefaultStore::Kind::Int:
    case UserDefaultStore::Kind::Float:
    case UserDefaultStore::Kind::Double: return entry->toString();
    case UserDefaultStore::Kind::String:
        // The account list is already JSON and is returned as it stands; other strings gain quotes
        // and escapes so that the result parses as JSON too.
        return key == kUserArrayKey ? entry->text : jsonQuoted(entry->text);
    }
    return std::nullopt;
}

bool SaveData::setRawPreference(const std::string& key, const std::string& json) {
    // The list is kept as text, so tests can store a broken one.
    if (key == kUserArrayKey) {
        store().set(key, UserDefaultStore::Entry::fromString(json));
        store().synchronize();
        return true;
    }
    rapidjson::Document document;
    if (document.Parse(json.data(), json.size()).HasParseError()) return false;
    UserDefaultStore::Entry entry;
    // Arrays, objects and null have no matching entry kind, so their JSON text is stored as a
    // string. IsInt covers 32-bit signed values: 2147483647 is stored as an Int, while 2147483648
    // falls through to IsNumber and becomes a Double. Only a JSON string reaches the last branch,
    // and it is stored without its quotes.
    if (document.IsArray() || document.IsObject() || document.IsNull())
        entry = UserDefaultStore::Entry::fromString(json);
    else if (document.IsBool())
        entry = UserDefaultStore::Entry::fromBool(document.GetBool());
    else if (document.IsInt())
        entry = UserDefaultStore::Entry::fromInt(document.GetInt());
    else if (document.IsNumber())
        entry = UserDefaultStore::Entry::fromDouble(document.GetDouble());
    else
        entry = UserDefaultStore::Entry::fromString(std::string(document.GetString(), document.GetStringLength()));
    store().set(key, entry);
    store().synchronize();
    return true;
}

std::optional<std::string> SaveData::credential(const std::string& account) {
    return CredentialStore::shared().read(account);
}

}  // namespace stage::account
