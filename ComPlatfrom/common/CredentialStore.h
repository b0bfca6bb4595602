#pragma once
// The protected store of the saved accounts' password digests, one entry per account
// name: a JSON object in <writable>/keyring/passport, the folder private to the owner
// (0700) and the file 0600, replaced whole on every write. A file that does not parse
// reads as empty. Nothing here logs an entry's value.
#include <map>
#include <optional>
#include <string>

namespace stage::account {

class CredentialStore {
public:
    static CredentialStore& shared();

    // Follows the writable folder of the moment, so tests may move it.
    std::string path() const;

    bool store(const std::string& account, const std::string& secret);
    std::optional<std::string> read(const std::string& account) const;
    bool remove(const std::string& account);

    std::map<std::string, std::string> readAll() const;
    // Replaces every entry; false (and the file unchanged) when it could not be written.
    bool replaceAll(const std::map<std::string, std::string>& entries);
};

}  // namespace stage::account
