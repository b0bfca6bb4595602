/*
 * Builds an enciphered copy of a game folder in passes that share one listing of relative names.
 * pack lists the source, reads and checks the scripts into memory, then writes the scripts and
 * after them the other files, each only when its output differs. Folders follow, so that empty
 * ones exist too, and with _mirror set the output is searched last for names the listing lacks. A
 * write that fails ends the run at once; what was already written stays.
 */
#include "FolderPacker.h"

#include "GameListing.h"
#include "ScriptCheck.h"
#include "WholeFile.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace stagecrypt {
namespace {

// The target's folder is made when missing, and a folder in the target's place (a file
// that was a folder in the source) goes.
bool writeTarget(const fs::path& path, const char* data, size_t size) {
    // The folder errors are dropped on purpose: when either step fails, writeWhole fails as well
    // and leaves in errno the reason that pack prints.
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // A rename cannot put a file over a folder, so the folder goes first. For a link to a folder,
    // remove_all takes away only the link.
    if (fs::is_directory(path, error)) fs::remove_all(path, error);
    return writeWhole(path, data, size);
}

// The match is case-sensitive: "a.lua" is enciphered, "a.LUA" is copied as it is.
bool isScript(const fs::path& path) { return path.extension() == ".lua"; }

}  // namespace

FolderPacker::FolderPacker(std::string key, bool mirror) : _key(std::move(key)), _mirror(mirror) {}

// Compares by content, not by time: the stored output is deciphered with the current key and held
// against the source text. A missing or empty output, or one that does not decipher to this text,
// counts as out of date and is written again.
bool FolderPacker::scriptUpToDate(const std::string& text, const fs::path& out) const {
    std::string stored;
    if (!readWhole(out, stored) || stored.empty()) return false;
    unsigned int length = 0;
    unsigned char* plain = xxtea_decrypt(reinterpret_cast<unsigned char*>(stored.data()),
                                         static_cast<unsigned int>(stored.size()),
                                         reinterpret_cast<unsigned char*>(const_cast<char*>(_key.data())),
                                         static_cast<unsigned int>(_key.size()), &length);
    if (!plain) return false;
    const bool same = length == text.size() && text.compare(0, text.size(), reinterpret_cast<char*>(plain), length) == 0;
    std::free(plain);
    return same;
}

bool FolderPacker::writeScript(const std::string& text, const fs::path& out) const {
    unsigned int length = 0;
    unsigned char* data = xxtea_encrypt(reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<unsigned int>(text.size()),
                                        reinterpret_cast<const unsigned char*>(_key.data()),
                                        static_cast<unsigned int>(_key.size()), &length);
    if (!data) return false;
    const bool written = writeTarget(out, reinterpret_cast<const char*>(data), length);
    // free may change errno, and pack reports a failed write from it, so the value is kept across
    // the call.
    const int failure = errno;
    std::free(data);
    errno = failure;
    return written;
}

int FolderPacker::pack(const fs::path& source, const fs::path& out) {
    GameListing listing;
    if (!listing.list(source, out)) return 1;
    const std::set<fs::path>& files = listing.files;
    const std::set<fs::path>& folders = listing.folders;
    std::error_code error;

    // Every script is read and checked before anything is written.
    std::vector<std::pair<fs::path, std::string>> scripts;
    int faults = 0;
    // A fault does not end this loop, so one run reports all the scripts that need mending.
    for (const fs::path& relative : files) {
        if (!isScript(relative)) continue;
        std::string text;
        if (!readWhole(source / relative, text)) {
            std::fprintf(stderr, "stagecrypt: cannot read %s\n", (source / relative).c_str());
            ++faults;
            continue;
        }
        const std::string fault = checkScript(text, relative.generic_string());
        if (!fault.empty()) {
            std::fprintf(stderr, "stagecrypt: %s\n", fault.c_str());
            ++faults;
            continue;
        }
        // The checked text itself is kept, so what gets enciphered is what passed, even if the
        // file is edited meanwhile.
        scripts.emplace_back(relative, std::move(text));
    }
    if (faults > 0) {
        std::fprintf(stderr, "stagecrypt: %d file%s of %s cannot be packed; nothing was written\n", faults,
                     faults == 1 ? "" : "s", source.c_str());
        return 1;
    }

    int enciphered = 0, copied = 0, unchanged = 0, removed = 0;
    for (const auto& [relative, text] : scripts) {
        const fs::path target = out / relative;
        if (scriptUpToDate(text, target)) {
            ++unchanged;
        } else if (writeScript(text, target)) {
            ++enciphered;
        } else {
            std::fprintf(stderr, "stagecrypt: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
            return 1;
        }
    }
    // Other files are taken as unchanged when their size and time of change match: each
    // copy gets the time of its source.
    for (const fs::path& relative : files) {
        if (isScript(relative)) continue;
        const fs::path from = source / relative, target = out / relative;
        // Read before the content: if the source changes during the copy, the copy carries the
        // older time and the next run copies it again.
        const auto time = fs::last_write_time(from, error);
        if (!error && fs::is_regular_file(target, error) && fs::file_size(target, error) == fs::file_size(from, error) &&
            fs::last_write_time(target, error) == time && !error) {
            ++unchanged;
            continue;
        }
        std::string data;
        if (!readWhole(from, data)) {
            std::fprintf(stderr, "stagecrypt: cannot read %s\n", from.c_str());
            return 1;
        }
        if (!writeTarget(target, data.data(), data.size())) {
            std::fprintf(stderr, "stagecrypt: cannot write %s: %s\n", target.c_str(), std::strerror(errno));
            return 1;
        }
        error.clear();
        // Without this the copy would keep its time of writing, and the next run would copy it
        // again.
        fs::last_write_time(target, time, error);
        ++copied;
    }
    for (const fs::path& relative : folders) fs::create_directories(out / relative, error);

    if (_mirror) {
        // Stale paths are gathered first and removed after the walk, since removing entries under
        // a running iterator could upset it.
        std::vector<fs::path> stale;
        for (fs::recursive_directory_iterator it(out, error), end; !error && it != end; it.increment(error)) {
            // The listing has no names that start with ".", so such entries in the output are
            // stale too, including partial files left by a killed run.
            const fs::path relative = it->path().lexically_relative(out);
            const bool isFolder = it->is_directory(error) && !it->is_symlink(error);
            if (isFolder ? folders.count(relative) == 0 : files.count(relative) == 0) {
                stale.push_back(it->path());
                // The whole folder goes at once, so its entries need no look of their own; a stale
                // folder of five files adds one to removed.
                if (isFolder) it.disable_recursion_pending();
            }
        }
        for (const fs::path& path : stale) {
            if (fs::remove_all(path, error) > 0) ++removed;
        }
    }
    std::printf("stagecrypt: %s: %d script%s enciphered, %d file%s copied, %d unchanged", out.c_str(), enciphered,
                enciphered == 1 ? "" : "s", copied, copied == 1 ? "" : "s", unchanged);
    if (_mirror) std::printf(", %d removed", removed);
    std::printf("\n");
    return 0;
}

}  // namespace stagecrypt
