// The user defaults' store read from a file of any bytes, as a crash, a full disk or another
// program can leave it. The store keeps what reads and mends the file; a copy set aside
// holds the bytes read; a save then writes a file that the next start reads whole, giving
// back every value as it was before.
#include "ScratchFolder.h"
#include "stage/platform/linux/UserDefaultStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using stage::UserDefaultStore;

namespace {

std::string readFile(const std::string& path) {
    std::string bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
        std::fclose(file);
    }
    return bytes;
}

std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The keys of a file the store wrote: the second column of each line after the first,
// with the store's escapes undone.
std::vector<std::string> keysOf(const std::string& bytes) {
    std::vector<std::string> keys;
    size_t start = bytes.find('\n');
    while (start != std::string::npos && start + 1 < bytes.size()) {
        const size_t end = bytes.find('\n', start + 1);
        const std::string line = bytes.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        const size_t tab = line.find('\t', 2);
        if (line.size() < 2 || line[1] != '\t' || tab == std::string::npos) std::abort();  // not the store's own line
        std::string key;
        for (size_t i = 2; i < tab; ++i) {
            if (line[i] != '\\') {
                key += line[i];
                continue;
            }
            const char c = line[++i];
            key += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        keys.push_back(key);
        start = end;
    }
    return keys;
}

bool sameEntry(const UserDefaultStore::Entry& a, const UserDefaultStore::Entry& b) {
    if (a.kind != b.kind || a.text != b.text) return false;
    return (std::isnan(a.number) && std::isnan(b.number)) || std::memcmp(&a.number, &b.number, sizeof a.number) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = std::string(stage::fuzz::scratchFolder()) + "/settings";
    static const std::string path = folder + "/UserDefault.store";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directory(folder);
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(input.data(), 1, input.size(), file);
        std::fclose(file);
    } else {
        std::abort();
    }

    UserDefaultStore first(path);
    // Whatever was set aside is the file as it was.
    for (const std::string& name : namesIn(folder)) {
        if (name.rfind("UserDefault.store.corrupt", 0) == 0 && readFile(folder + "/" + name) != input) std::abort();
    }
    // The mended file (or none) reads whole: another start sets nothing more aside.
    const std::set<std::string> mended = namesIn(folder);
    { UserDefaultStore again(path); }
    if (namesIn(folder) != mended) std::abort();

    // A save writes every value so that it reads back the same.
    first.set(std::string("\x01probe", 6), UserDefaultStore::Entry::fromInt(1));
    if (!first.synchronize()) std::abort();
    const std::string saved = readFile(path);
    const std::set<std::string> written = namesIn(folder);
    UserDefaultStore next(path);
    if (namesIn(folder) != written || readFile(path) != saved) std::abort();
    for (const std::string& key : keysOf(saved)) {
        const auto before = first.get(key), after = next.get(key);
        if (!before || !after || !sameEntry(*before, *after)) std::abort();
    }
    return 0;
}
