/*
 * Makes enciphered script files for tests: the text is packed into words with the low byte first,
 * its length is added as the last word, and the words are enciphered in place and unpacked to
 * bytes.
 */
#include "XxteaEncoder.h"

namespace stage::test {

namespace {
const uint32_t kDelta = 0x9E3779B9u;
}

std::vector<uint32_t> bytesToWords(const std::string& bytes) {
    // Rounds up, so 5 bytes give 2 words, the rest zero. The unsigned char cast below keeps bytes
    // from 0x80 up from spilling into higher bits.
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

void xxteaEncipherWords(std::vector<uint32_t>& v, const std::string& key) {
    const size_t n = v.size();
    if (n < 2) return;
    std::string key16 = key.substr(0, 16);
    key16.resize(16, '\0');
    std::vector<uint32_t> k = bytesToWords(key16);
    // Fewer words get more rounds: 2 words give 32, 53 or more give 6.
    uint32_t rounds = 6 + 52 / static_cast<uint32_t>(n);
    uint32_t sum = 0, z = v[n - 1], y;
    while (rounds-- > 0) {
        sum += kDelta;
        uint32_t e = (sum >> 2) & 3;
        for (size_t p = 0; p < n; ++p) {
            // For the last word the neighbour wraps to v[0], already changed in this round.
            y = v[(p + 1) % n];
            z = v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (k[(p & 3) ^ e] ^ z));
        }
    }
}

std::vector<uint32_t> scriptWords(const std::string& text, uint32_t storedLength) {
    std::vector<uint32_t> words = bytesToWords(text);
    words.push_back(storedLength);
    return words;
}

std::string encipherScript(const std::string& text, const std::string& key) {
    std::vector<uint32_t> words = scriptWords(text, static_cast<uint32_t>(text.size()));
    xxteaEncipherWords(words, key);
    return wordsToBytes(words);
}

}  // namespace stage::test
