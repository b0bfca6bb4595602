#include "classes/utils/src/custom_utils.h"

#include "classes/utils/src/md5.h"
#include "stage/platform/FileUtils.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace custom_utils {

namespace {

// Hex digest of size bytes, fed in pieces the MD5 functions' unsigned length can hold.
std::string hexDigest(const unsigned char* data, size_t size) {
    Md5Context context;
    Md5Initialise(&context);
    while (size) {
        const unsigned int piece = size > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(size);
        Md5Update(&context, data, piece);
        data += piece;
        size -= piece;
    }
    uint8_t digest[16];
    Md5Finalise(&context, digest);
    static const char kHex[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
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
