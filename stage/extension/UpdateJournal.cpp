#include "stage/extension/UpdateJournal.h"

#include "stage/foundation/Log.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace stage::extension {

namespace {

constexpr const char* kHeader = "stage-update-journal 1";
constexpr const char* kPartFileName = ".stage-update-journal.part";
constexpr size_t kMaxJournalSize = 64 << 20;

// Names and versions may hold any byte but NUL: spaces, line ends and "%" are written as
// "%XX", so that every field is one word.
std::string encode(const std::string& text) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (c <= ' ' || c == '%' || c >= 0x7f) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out.empty() ? "%" : out;  // a lone "%" is the empty text
}

bool decode(const std::string& word, std::string& text) {
    text.clear();
    if (word == "%") return true;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            text.push_back(word[i]);
            continue;
        }
        if (i + 2 >= word.size()) return false;
        const std::string hex = word.substr(i + 1, 2);
        if (!isxdigit(static_cast<unsigned char>(hex[0])) ||
            !isxdigit(static_cast<unsigned char>(hex[1])))
            return false;
        text.push_back(char(std::strtol(hex.c_str(), nullptr, 16)));
        i += 2;
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += size_t(n);
    }
    return true;
}

}  // namespace

std::string UpdateJournal::text() const {
    std::string out = std::string(kHeader) + "\nstate " + (done ? "done" : "moving") + "\n";
    out += "version-key " + encode(versionKey) + "\n";
    out += "downloaded-key " + encode(downloadedKey) + "\n";
    out += "version " + encode(version) + "\n";
    for (const std::string& folder : folders) out += "folder " + encode(folder) + "\n";
    for (const Move& move : moves)
        out += "move " + std::to_string(move.index) + (move.replaces ? " 1 " : " 0 ") + encode(move.target) + "\n";
    return out + "end\n";
}

bool UpdateJournal::parse(const std::string& text, UpdateJournal& journal) {
    journal = UpdateJournal();
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, word;
        words >> kind;
        if (kind == "end") return true;
        if (kind == "state") {
            words >> word;
            if (word != "done" && word != "moving") return false;
            journal.done = word == "done";
        } else if (kind == "version-key" || kind == "downloaded-key" || kind == "version" || kind == "folder") {
            std::string value;
            if (!(words >> word) || !decode(word, value)) return false;
            if (kind == "version-key") journal.versionKey = value;
            if (kind == "downloaded-key") journal.downloadedKey = value;
            if (kind == "version") journal.version = value;
            if (kind == "folder") journal.folders.push_back(value);
        } else if (kind == "move") {
            Move move{0, false, ""};
            int replaces = 0;
            if (!(words >> move.index >> replaces >> word) || !decode(word, move.target)) return false;
            move.replaces = replaces != 0;
            journal.moves.push_back(move);
        } else {
            return false;
        }
    }
    return false;  // cut short
}

bool UpdateJournal::write(int folderFd) const {
    // No longer than read() takes in: a journal read back without its moves undoes nothing.
    const std::string bytes = text();
    if (bytes.size() > kMaxJournalSize) {
        log("AssetsManager: cannot write the update journal: %s", std::strerror(EFBIG));
        return false;
    }
    // A link or a stray file of that name is removed, not written through.
    unlinkat(folderFd, kPartFileName, 0);
    const int fd = openat(folderFd, kPartFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("AssetsManager: cannot write the update journal: %s", std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && renameat(folderFd, kPartFileName, folderFd, fileName()) == 0;
    ok = ok && fsync(folderFd) == 0;
    if (!ok) {
        log("AssetsManager: cannot write the update journal: %s", std::strerror(errno));
        unlinkat(folderFd, kPartFileName, 0);
    }
    return ok;
}

UpdateJournal::Found UpdateJournal::read(int folderFd, UpdateJournal& journal) {
    journal = UpdateJournal();
    const int fd = openat(folderFd, fileName(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info;
        const bool found = fstatat(folderFd, fileName(), &info, AT_SYMLINK_NOFOLLOW) == 0;
        if (error == ENOENT || (!found && errno == ENOENT)) return Found::NONE;
        if (found && !S_ISREG(info.st_mode)) {
            // A link or anything else of that name is no journal of ours.
            unlinkat(folderFd, fileName(), 0);
            return Found::NONE;
        }
        log("AssetsManager: cannot read the update journal: %s", std::strerror(error));
        return Found::UNREADABLE;
    }
    std::string text;
    char buffer[8192];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0 || text.size() > kMaxJournalSize) break;
        text.append(buffer, size_t(n));
    }
    close(fd);
    if (error != 0) {
        log("AssetsManager: cannot read the update journal: %s", std::strerror(error));
        return Found::UNREADABLE;
    }
    if (!parse(text, journal)) {
        log("AssetsManager: the update journal cannot be read; it is removed");
        journal = UpdateJournal();
    }
    return Found::JOURNAL;
}

void UpdateJournal::remove(int folderFd) {
    unlinkat(folderFd, fileName(), 0);
    unlinkat(folderFd, kPartFileName, 0);
    fsync(folderFd);
}

}  // namespace stage::extension
