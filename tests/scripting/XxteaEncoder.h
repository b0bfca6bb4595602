#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stage::test {

// The enciphering direction of XXTEA, for making script fixtures. The key is zero-padded
// or cut to 16 bytes, like the loader's.
void xxteaEncipherWords(std::vector<uint32_t>& words, const std::string& key);

std::vector<uint32_t> bytesToWords(const std::string& bytes);
std::string wordsToBytes(const std::vector<uint32_t>& words);

// The plain word array of a script file: the text, zero bytes up to a multiple of 4, and
// storedLength as the last word.
std::vector<uint32_t> scriptWords(const std::string& text, uint32_t storedLength);

// A script file as shipped: scriptWords(text, text.size()) enciphered under key.
std::string encipherScript(const std::string& text, const std::string& key);

}  // namespace stage::test
