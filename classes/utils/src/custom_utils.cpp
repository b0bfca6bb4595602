#include "classes/utils/src/custom_utils.h"

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/CryptoLibrary.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace custom_utils {

namespace {

// 32 lower-case hex digits of the MD5 digest of size bytes; "" (with a log line) when the
// crypto library refuses, as it does where a configuration forbids MD5.
std::string hexDigest(const unsigned char* data, size_t size) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    namespace crypto = stage::crypto_library;
    if (crypto::EVP_Digest(data, size, digest, &length, crypto::EVP_md5(), nullptr) != 1 ||
        length != 16) {
        stage::log("utils: MD5 is not available from the crypto library");
        return std::string();
    }
    static const char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (unsigned int i = 0; i < length; ++i) {
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return out;
}

}  // namespace

std::string md5Buf(const unsigned char* data, unsigned int len) {
    if (!data || len == 0) return std::string();
    return hexDigest(data, len);
}

std::string md5File(const char* path) {
    stage::FileUtils* files = stage::FileUtils::getInstance();
    if (!path || !files->isFileExist(path)) return std::string();
    ssize_t size = 0;
    unsigned char* data = files->getFileData(path, "rb", &size);
    std::string digest;
    if (data && size > 0) digest = hexDigest(data, static_cast<size_t>(size));
    std::free(data);
    return digest;
}

void printMessage(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

int createDirectory(const char* path) {
    // The umask is left alone: clearing it would make world-writable folders and would
    // race with other threads creating files.
    if (mkdir(path, 0777) == 0) return 0;
    const int error = errno;
    return (error == EEXIST || error == EISDIR) ? 0 : error;
}

}  // namespace custom_utils
