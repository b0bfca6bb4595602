// stagecrypt: enciphers script files the way the game ships them.
//
//   stagecrypt --build-key | --key KEY  IN OUT
//
// OUT is one array of little-endian 32-bit words enciphered as a whole with XXTEA: the
// text of IN, zero bytes up to a multiple of 4, and the text's length as the last word.
// The key is never printed. Exit status 2: bad command line; 1: unreadable, empty or
// unwritable file.
#include "stage/ScriptKey.h"
#include "stage/scripting/lua-bindings/manual/Xxtea.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr, "usage: stagecrypt --build-key | --key KEY  IN OUT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string key;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "--build-key") == 0) {
        key = STAGE_SCRIPT_KEY;
        ++i;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--key") == 0) {
        key = argv[i + 1];
        i += 2;
    } else {
        return usage();
    }
    if (argc - i != 2 || key.empty()) return usage();
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "stagecrypt: cannot read %s\n", argv[i]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (text.str().empty()) {
        // One word (the length) is not a file the loader accepts.
        std::fprintf(stderr, "stagecrypt: %s is empty: an empty script cannot be enciphered\n", argv[i]);
        return 1;
    }
    const std::string& plain = text.str();
    unsigned int length = 0;
    unsigned char* data = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                        static_cast<unsigned int>(plain.size()),
                                        reinterpret_cast<const unsigned char*>(key.data()),
                                        static_cast<unsigned int>(key.size()), &length);
    if (!data) {
        std::fprintf(stderr, "stagecrypt: out of memory enciphering %s\n", argv[i]);
        return 1;
    }
    std::ofstream out(argv[i + 1], std::ios::binary | std::ios::trunc);
    const bool written = out && out.write(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
    std::free(data);
    if (!written) {
        std::fprintf(stderr, "stagecrypt: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}
