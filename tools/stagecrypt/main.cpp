// stagecrypt: enciphers script files the way the game ships them.
//
//   stagecrypt --build-key | --key KEY  IN OUT
//
// OUT is one array of little-endian 32-bit words enciphered as a whole with XXTEA: the
// text of IN, zero bytes up to a multiple of 4, and the text's length as the last word.
// The key is never printed. Exit status 2: bad command line; 1: unreadable, empty or
// unwritable file.
#include "stage/ScriptKey.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const uint32_t kDelta = 0x9E3779B9u;

std::vector<uint32_t> bytesToWords(const std::string& bytes) {
    std::vector<uint32_t> words((bytes.size() + 3) / 4, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        words[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * (i % 4));
    return words;
}

std::string wordsToBytes(const std::vector<uint32_t>& words) {
    std::string bytes(words.size() * 4, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((words[i / 4] >> (8 * (i % 4))) & 0xFF);
    return bytes;
}

void encipher(std::vector<uint32_t>& v, const std::string& key) {
    const size_t n = v.size();
    if (n < 2) return;
    std::string key16 = key.substr(0, 16);
    key16.resize(16, '\0');
    std::vector<uint32_t> k = bytesToWords(key16);
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            y = v[(p + 1) % n];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        }
    }
}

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
    std::vector<uint32_t> words = bytesToWords(text.str());
    words.push_back(static_cast<uint32_t>(text.str().size()));
    encipher(words, key);
    std::ofstream out(argv[i + 1], std::ios::binary | std::ios::trunc);
    const std::string bytes = wordsToBytes(words);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "stagecrypt: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}
