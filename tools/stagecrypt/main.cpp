// stagecrypt: enciphers script files the way the game ships them.
//
//   stagecrypt --build-key | --key KEY  IN OUT
//   stagecrypt [--mirror] --build-key | --key KEY  SRC_DIR OUT_DIR
//
// OUT is one array of little-endian 32-bit words enciphered as a whole with XXTEA: the
// text of IN, zero bytes up to a multiple of 4, and the text's length as the last word.
// The folder form packs a whole game folder (FolderPacker.h): scripts are checked, then
// enciphered, other files copied; `--mirror` also removes what OUT_DIR holds beyond the
// source. Every file is written beside its target and renamed over it (WholeFile.h), so a
// run cut short leaves each target old or new, never cut. The key is never printed. Exit
// status 2: bad command line; 1: unreadable, empty or unwritable file, or a script that is
// not UTF-8 text or does not compile.
#include "FolderPacker.h"
#include "WholeFile.h"
#include "stage/ScriptKey.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: stagecrypt --build-key | --key KEY  IN OUT\n"
                 "       stagecrypt [--mirror] --build-key | --key KEY  SRC_DIR OUT_DIR\n");
    return 2;
}

// True when one of the two folders lies inside the other (or they are one).
bool overlapping(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    const std::filesystem::path x = std::filesystem::weakly_canonical(a, error);
    const std::filesystem::path y = std::filesystem::weakly_canonical(b, error);
    const auto within = [](const std::filesystem::path& inner, const std::filesystem::path& outer) {
        const std::string rel = inner.lexically_relative(outer).generic_string();
        return !rel.empty() && rel != ".." && rel.rfind("../", 0) != 0;
    };
    return within(x, y) || within(y, x);
}

}  // namespace

int main(int argc, char** argv) {
    std::string key;
    bool haveKey = false, mirror = false;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        if (std::strcmp(argv[i], "--build-key") == 0 && !haveKey) {
            key = STAGE_SCRIPT_KEY;
            haveKey = true;
        } else if (std::strcmp(argv[i], "--key") == 0 && !haveKey && i + 1 < argc) {
            key = argv[++i];
            haveKey = true;
        } else if (std::strcmp(argv[i], "--mirror") == 0) {
            mirror = true;
        } else {
            return usage();
        }
    }
    if (!haveKey || argc - i != 2 || key.empty()) return usage();
    std::error_code error;
    if (std::filesystem::is_directory(argv[i], error)) {
        if (overlapping(argv[i], argv[i + 1])) {
            std::fprintf(stderr, "stagecrypt: %s and %s must be separate folders\n", argv[i], argv[i + 1]);
            return 2;
        }
        return stagecrypt::FolderPacker(key, mirror).pack(argv[i], argv[i + 1]);
    }
    if (mirror) return usage();
    std::string plain;
    if (!stagecrypt::readWhole(argv[i], plain)) {
        std::fprintf(stderr, "stagecrypt: cannot read %s\n", argv[i]);
        return 1;
    }
    if (plain.empty()) {
        // One word (the length) is not a file the loader accepts.
        std::fprintf(stderr, "stagecrypt: %s is empty: an empty script cannot be enciphered\n", argv[i]);
        return 1;
    }
    unsigned int length = 0;
    unsigned char* data = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                        static_cast<unsigned int>(plain.size()),
                                        reinterpret_cast<const unsigned char*>(key.data()),
                                        static_cast<unsigned int>(key.size()), &length);
    if (!data) {
        std::fprintf(stderr, "stagecrypt: out of memory enciphering %s\n", argv[i]);
        return 1;
    }
    // Beside OUT, then renamed over it: a run cut short leaves the old OUT, older than IN, so
    // that the build runs it again.
    const bool written = stagecrypt::writeWhole(argv[i + 1], reinterpret_cast<const char*>(data), length);
    if (!written) std::fprintf(stderr, "stagecrypt: cannot write %s: %s\n", argv[i + 1], std::strerror(errno));
    std::free(data);
    return written ? 0 : 1;
}
