/*
 * Holds account-to-secret pairs in one JSON object on disk and treats that file as a unit. A
 * lookup loads and parses the whole file, while store and remove load the map, change one entry
 * and hand the result to replaceAll, which writes the file anew. No copy is kept between calls, so
 * a read reflects the disk at that moment, and path() is worked out again each time from the
 * writable folder.
 */
#include "ComPlatfrom/common/CredentialStore.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/AtomicFile.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <sstream>

namespace stage::account {

namespace {
constexpr const char* kKeyringFolder = "keyring";
constexpr const char* kPassportEntries = "passport";
// Larger than any list of digests a device holds; a bigger file is foreign.
constexpr std::streamsize kCredentialFileLimit = 4 << 20;

std::string keyringFolder() {
    std::string folder = FileUtils::getInstance()->getWritablePath();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + kKeyringFolder;
}
}  // namespace

CredentialStore& CredentialStore::shared() {
    static CredentialStore store;
    return store;
}

std::string CredentialStore::path() const { return keyringFolder() + "/" + kPassportEntries; }

std::map<std::string, std::string> CredentialStore::readAll() const {
    std::map<std::string, std::string> entries;
    std::ifstream in(path(), std::ios::binary);
    if (!in) return entries;
    // Asking for one byte past the limit tells a file of exactly 4194304 bytes, which is accepted,
    // from a longer one, which yields 4194305 and is rejected without reading the rest.
    std::string bytes(static_cast<size_t>(kCredentialFileLimit) + 1, '\0');
    in.read(&bytes[0], kCredentialFileLimit + 1);
    bytes.resize(static_cast<size_t>(in.gcount()));
    rapidjson::Document document;
    if (bytes.size() > static_cast<size_t>(kCredentialFileLimit) ||
        document.Parse(bytes.data(), bytes.size()).HasParseError() ||
        !document.IsObject()) {
        log("VADedAdedivuz: the credential file does not parse; it reads as empty");
        return entries;
    }
    // A member whose value is not a string is skipped without failing the file, and a name that
    // occurs twice keeps its last value. The explicit lengths keep text with embedded NUL
    // characters whole.
    for (auto it = document.MemberBegin(); it != document.MemberEnd(); ++it)
        if (it->name.IsString() && it->value.IsString())
            entries[std::string(it->name.GetString(), it->name.GetStringLength())] =
                std::string(it->value.GetString(), it->value.GetStringLength());
    return entries;
}

bool CredentialStore::replaceAll(const std::map<std::string, std::string>& entries) {
    // The folder has to exist before the file can be written into it.
    if (!createPrivateFolder(keyringFolder())) {
        log("VADedAdedivuz: cannot create the credential folder");
        return false;
    }
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [account, secret] : entries) {
        writer.Key(account.data(), static_cast<rapidjson::SizeType>(account.size()));
        writer.String(secret.data(), static_cast<rapidjson::SizeType>(secret.size()));
    }
    writer.EndObject();
    if (!writeFileAtomically(path(), std::string(buffer.GetString(), buffer.GetSize()))) {
        log("VADedAdedivuz: cannot write the credential file");
        return false;
    }
    return true;
}

bool CredentialStore::store(const std::string& account, const std::string& secret) {
    auto entries = readAll();
    entries[account] = secret;
    return replaceAll(entries);
}

std::optional<std::string> CredentialStore::read(const std::string& account) const {
    auto entries = readAll();
    auto it = entries.find(account);
    if (it == entries.end()) return std::nullopt;
    return it->second;
}

bool CredentialStore::remove(const std::string& account) {
    auto entries = readAll();
    // Removing an account that has no entry counts as success and leaves the file untouched.
    if (entries.erase(account) == 0) return true;
    return replaceAll(entries);
}

}  // namespace stage::account
