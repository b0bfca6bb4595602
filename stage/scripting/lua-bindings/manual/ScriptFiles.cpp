/*
 * Finds and reads script files: a name is resolved to the first regular file in the stored
 * folders, or taken as it is when absolute, and both the existence test and the reader go through
 * that one lookup.
 */
#include "stage/scripting/lua-bindings/manual/ScriptFiles.h"

#include <sys/stat.h>

#include <cstdio>

namespace stage {

namespace {

std::vector<std::string>& searchPaths() {
    static std::vector<std::string> paths;
    return paths;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    // Directories are turned down, so a folder that shares a script's name does not end the
    // search.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The full path of the first existing file for the name, or empty.
std::string resolve(const std::string& name) {
    if (name.empty()) return {};
    if (name[0] == '/') return isRegularFile(name) ? name : std::string();
    for (const std::string& folder : searchPaths()) {
        std::string path = folder + name;
        if (isRegularFile(path)) return path;
    }
    return {};
}

}  // namespace

bool scriptFileExists(const std::string& name) { return !resolve(name).empty(); }

bool readScriptFile(const std::string& name, std::string* contents) {
    std::string path = resolve(name);
    if (path.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string data;
    char buffer[16384];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) data.append(buffer, got);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. After an
    // error the caller's string is left untouched.
    bool ok = !std::ferror(file);
    std::fclose(file);
    if (ok) *contents = std::move(data);
    return ok;
}

void setScriptSearchPaths(const std::vector<std::string>& paths) {
    auto& list = searchPaths();
    list.clear();
    for (std::string path : paths) {
        if (path.empty()) continue;
        // resolve joins folder and name directly, so "scripts" must become "scripts/".
        if (path.back() != '/') path += '/';
        list.push_back(path);
    }
}

const std::vector<std::string>& getScriptSearchPaths() { return searchPaths(); }

}  // namespace stage
