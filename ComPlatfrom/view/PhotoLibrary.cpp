/*
 * Lists the photos of a folder and turns one file into a bitmap. Listing looks at names and file
 * status without opening a photo; the content is checked only when reducedImage loads it. That
 * load runs in a fixed order: a bounded read, the size from the header, the pixel limit, then the
 * decoder, so an oversized picture is turned away before it is decoded. Failures come back as an
 * empty result with the reason in `error`.
 */
#include "ComPlatfrom/view/PhotoLibrary.h"

#include "ComPlatfrom/kit/Bitmap.h"
#include "ComPlatfrom/view/PhotoData.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stage::account {

namespace {

bool hasPhotoExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    // A name without a dot, or with its only dot in front such as ".png", has no extension; the
    // last dot counts, so "a.png.txt" is refused.
    if (dot == std::string::npos || dot == 0) return false;
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "jpg" || ext == "jpeg" || ext == "png";
}

// The bytes of a regular file, never through a symbolic link.
bool readPhotoFile(const std::string& path, std::string& bytes, std::string& error) {
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer, since the file type is
    // known only after fstat; O_NOFOLLOW makes the open fail when the last part of the path is a
    // link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > PhotoLibrary::kMaxFileBytes) {
        ::close(fd);
        error = "not a photo file";
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
        // The file may grow after fstat, so the limit is checked again on what was really read.
        if (bytes.size() > PhotoLibrary::kMaxFileBytes) {
            ::close(fd);
            error = "not a photo file";
            return false;
        }
    }
    ::close(fd);
    return true;
}

// The caller makes sure that four bytes exist at `at`; going through uint8_t stops bytes from 0x80
// up being sign-extended.
uint32_t bigEndian32(const std::string& b, size_t at) {
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
           uint32_t(uint8_t(b[at + 3]));
}
uint32_t bigEndian16(const std::string& b, size_t at) { return (uint32_t(uint8_t(b[at])) << 8) | uint8_t(b[at + 1]); }

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> PhotoLibrary::pixelSize(const std::string& bytes) {
    static const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes reach to the end of the height: signature 0-7, chunk length 8-11, type 12-15, width
    // 16-19, height 20-23.
    if (bytes.size() >= 24 && bytes.compare(0, 8, kPngSignature, 8) == 0 && bytes.compare(12, 4, "IHDR") == 0)
        return std::make_pair(bigEndian32(bytes, 16), bigEndian32(bytes, 20));
    if (bytes.size() < 4 || uint8_t(bytes[0]) != 0xFF || uint8_t(bytes[1]) != 0xD8) return std::nullopt;
    // Walk the JPEG segments to the first frame header.
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (uint8_t(bytes[at]) != 0xFF) return std::nullopt;
        const uint8_t marker = uint8_t(bytes[at + 1]);
        // Extra 0xFF bytes may pad a marker, so they are skipped one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt;
        const uint32_t length = bigEndian16(bytes, at + 2);
        if (length < 2) return std::nullopt;
        // C4, C8 and CC lie in the same range but do not start a frame.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Length, precision, height and width take 2 + 1 + 2 + 2 = 7 bytes; the width ends at
            // at + 8, hence the 9.
            if (length < 7 || at + 9 > bytes.size()) return std::nullopt;
            return std::make_pair(bigEndian16(bytes, at + 7), bigEndian16(bytes, at + 5));
        }
        // A segment at 2 with length 16 leads to 20, as the marker's two bytes are not in the
        // length.
        at += 2 + length;
    }
    return std::nullopt;
}

std::optional<std::vector<std::shared_ptr<PhotoData>>> PhotoLibrary::enumerate(const std::string& folder,
                                                                                std::string& error) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string base = folder;
    if (!base.empty() && base.back() != '/') base += '/';
    std::vector<std::shared_ptr<PhotoData>> photos;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.' || !hasPhotoExtension(name)) continue;
        struct stat info {};
        // A link may point out of the folder: only the folder's own files count.
        if (::lstat((base + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        const int64_t modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        photos.push_back(std::make_shared<PhotoData>(base + name, modified));
    }
    ::closedir(dir);
    // Equal times fall back to the path, so the order does not depend on readdir.
    std::sort(photos.begin(), photos.end(), [](const auto& a, const auto& b) {
        if (a->modified() != b->modified()) return a->modified() > b->modified();
        return a->mPhotoURL() < b->mPhotoURL();
    });
    // Cut after sorting, so the newest are kept.
    if (photos.size() > kMaxPhotos) photos.resize(kMaxPhotos);
    return photos;
}

std::shared_ptr<Bitmap> PhotoLibrary::fullResolutionImage(const std::string& path, std::string& error) {
    return reducedImage(path, 0, error);
}

std::shared_ptr<Bitmap> PhotoLibrary::reducedImage(const std::string& path, int shortSide, std::string& error) {
    std::string bytes;
    if (!readPhotoFile(path, bytes, error)) return nullptr;
    const auto size = pixelSize(bytes);
    if (!size) {
        error = "not a JPEG or PNG image";
        return nullptr;
    }
    // Widened first, as a product of two 32-bit sizes can overflow 32 bits.
    if (uint64_t(size->first) * uint64_t(size->second) > Bitmap::kMaxPixels) {
        error = "image over 16 M pixels";
        return nullptr;
    }
    std::shared_ptr<Bitmap> image = Bitmap::fromData(bytes, 1, shortSide);
    if (!image) error = "image cannot be decoded";
    return image;
}

}  // namespace stage::account
