#include "stage/extension/UpdateJournal.h"
#include "stage/extension/FolderEntry.h"

#include "stage/foundation/Log.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace stage::extension {

namespace {

constexpr const char* kHeader = "stage-update-journal 1";
constexpr const char* kPartFileName = ".stage-update-journal.part";
constexpr size_t kMaxJournalSize = 64 << 20;

// Names and versions may hold any byte but NUL: spaces, line ends, other control bytes,
// bytes from 0x7f up and "%" are written as "%XX", so that every field is one word of
// printable ASCII. decode() reads only that.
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
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (c <= ' ' || c >= 0x7f) return false;  // encode() writes these as "%XX"
        if (c != '%') {
            text.push_back(char(c));
            continue;
        }
        if (i + 2 >= word.size()) return false;
        const std::string hex = word.substr(i + 1, 2);
        if (!isxdigit(static_cast<unsigned char>(hex[0])) ||
            !isxdigit(static_cast<unsigned char>(hex[1])))
            return false;
        const char byte = char(std::strtol(hex.c_str(), nullptr, 16));
        if (byte == '\0') return false;  // never written: no name or version holds one
        text.push_back(byte);
        i += 2;
    }
    return true;
}

// A name under the storage folder as an install records it: relative, with no empty, "."
// or ".." segment, so that nothing a journal names is outside the folder, and none of the
// updater's own files, whose copies of replaced files it must not undo. No segment is
// longer than a file name may be: no install makes one, and settling could never undo it.
bool isRelativeName(const std::string& name) {
    if (name.empty() || UpdateJournal::namesUpdaterFile(name)) return false;
    size_t start = 0;
    for (;;) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        const std::string segment = name.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.size() > NAME_MAX) return false;
        if (slash == name.size()) return true;
        start = slash + 1;
    }
}

// The URL's number that a package's version-code key ends with, as the updater writes it
// (digits, a "-" before them when negative); "" for no key. False for any other key.
bool readKeyNumber(const std::string& key, const char* prefix, std::string& number) {
    number.clear();
    if (key.empty()) return true;
    const size_t length = std::strlen(prefix);
    if (key.compare(0, length, prefix) != 0) return false;
    number = key.substr(length);
    const size_t digits = number.compare(0, 1, "-") == 0 ? 1 : 0;
    if (number.size() <= digits || number.size() > digits + 20) return false;
    for (size_t i = digits; i < number.size(); ++i)
        if (number[i] < '0' || number[i] > '9') return false;
    return true;
}

// A staged entry's index: decimal digits only, within size_t.
bool readIndex(const std::string& word, size_t& index) {
    if (word.empty() || word.size() > 20) return false;
    for (const char c : word)
        if (c < '0' || c > '9') return false;
    errno = 0;
    const unsigned long long value = std::strtoull(word.c_str(), nullptr, 10);
    if (errno == ERANGE || value != static_cast<unsigned long long>(size_t(value))) return false;
    index = size_t(value);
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

bool UpdateJournal::namesUpdaterFile(const std::string& name) {
    const std::string top = name.substr(0, name.find('/'));
    for (const char* reserved : {"stage-update-temp-package", ".stage-update"})
        if (top.compare(0, std::strlen(reserved), reserved) == 0) return true;
    return false;
}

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

bool UpdateJournal::parse(const std::string& text, UpdateJournal& journal, size_t* badLine) {
    journal = UpdateJournal();
    // The lines in the order text() writes them; the first that does not read ends the
    // reading, and what the lines before it record stands.
    enum Expect { HEADER, STATE, VERSION_KEY, DOWNLOADED_KEY, VERSION, ENTRIES, MOVES };
    Expect expect = HEADER;
    std::set<std::string> targets;
    std::set<size_t> indexes;
    std::string keyNumber;  // that of the version key, which the downloaded key's must match
    size_t number = 0;
    const auto stop = [&] {
        if (badLine) *badLine = number;
        if (expect <= VERSION) journal.done = false;  // no version to store
        return false;
    };
    for (size_t at = 0;;) {
        ++number;
        const size_t lineEnd = text.find('\n', at);
        if (lineEnd == std::string::npos) return stop();  // cut short
        std::istringstream words(text.substr(at, lineEnd - at));
        at = lineEnd + 1;
        std::string kind, word, value, extra;
        if (expect == HEADER) {
            if (text.substr(0, lineEnd) != kHeader) return stop();
            expect = STATE;
            continue;
        }
        words >> kind;
        if (kind == "end" && expect >= ENTRIES && !(words >> extra)) return true;
        if (kind == "state" && expect == STATE) {
            if (!(words >> word) || (word != "done" && word != "moving") || (words >> extra)) return stop();
            journal.done = word == "done";
            expect = VERSION_KEY;
            continue;
        }
        const bool valueLine = (kind == "version-key" && expect == VERSION_KEY) ||
                               (kind == "downloaded-key" && expect == DOWNLOADED_KEY) ||
                               (kind == "version" && expect == VERSION) || (kind == "folder" && expect == ENTRIES);
        if (valueLine) {
            if (!(words >> word) || !decode(word, value) || (words >> extra)) return stop();
            if (kind == "version-key") {
                if (!readKeyNumber(value, UpdateJournal::versionKeyPrefix(), keyNumber)) return stop();
                journal.versionKey = value;
            }
            if (kind == "downloaded-key") {
                std::string number;
                if (!readKeyNumber(value, UpdateJournal::downloadedKeyPrefix(), number) ||
                    value.empty() != journal.versionKey.empty() || number != keyNumber)
                    return stop();
                journal.downloadedKey = value;
            }
            if (kind == "version") journal.version = value;
            if (kind == "folder") {
                if (!isRelativeName(value)) return stop();
                journal.folders.push_back(value);
            }
            if (expect != ENTRIES) expect = Expect(expect + 1);
            continue;
        }
        if (kind == "move" && expect >= ENTRIES) {
            std::string index, replaces;
            Move move{0, false, ""};
            if (!(words >> index >> replaces >> word) || (words >> extra) || !readIndex(index, move.index) ||
                (replaces != "0" && replaces != "1") || !decode(word, move.target) || !isRelativeName(move.target) ||
                !targets.insert(move.target).second || !indexes.insert(move.index).second)
                return stop();
            move.replaces = replaces == "1";
            journal.moves.push_back(move);
            expect = MOVES;
            continue;
        }
        return stop();
    }
}

bool UpdateJournal::write(int folderFd) const {
    // No longer than read() takes in: a journal read back without its moves undoes nothing.
    const std::string bytes = text();
    if (bytes.size() > kMaxJournalSize) {
        log("AssetsManager: cannot write the update journal: %s", std::strerror(EFBIG));
        return false;
    }
    // A link, a folder or a stray file of that name is removed, not written through.
    FolderEntry::remove(folderFd, kPartFileName);
    const int fd = openat(folderFd, kPartFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        log("AssetsManager: cannot write the update journal: %s", std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, bytes) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && renameat(folderFd, kPartFileName, folderFd, fileName()) == 0;
    // Some file systems cannot sync a folder (EINVAL); they have nothing to flush.
    ok = ok && (fsync(folderFd) == 0 || errno == EINVAL);
    if (!ok) {
        log("AssetsManager: cannot write the update journal: %s", std::strerror(errno));
        unlinkat(folderFd, kPartFileName, 0);
    }
    return ok;
}

UpdateJournal::Found UpdateJournal::read(int folderFd, const std::string& folderPath, UpdateJournal& journal) {
    journal = UpdateJournal();
    // Anything but a regular file of that name is no journal of ours: it is removed unopened.
    const int fd = FolderEntry::openFile(folderFd, fileName(), O_RDONLY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return Found::NONE;
        log("AssetsManager: cannot read the update journal in %s: %s", folderPath.c_str(), std::strerror(error));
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
        log("AssetsManager: cannot read the update journal in %s: %s", folderPath.c_str(), std::strerror(error));
        return Found::UNREADABLE;
    }
    size_t badLine = 0;
    if (!parse(text, journal, &badLine)) {
        log("AssetsManager: line %zu of the update journal in %s does not read; the lines before it are settled",
            badLine, folderPath.c_str());
        return Found::PART;
    }
    return Found::JOURNAL;
}

void UpdateJournal::remove(int folderFd) {
    FolderEntry::remove(folderFd, fileName());
    FolderEntry::remove(folderFd, kPartFileName);
    fsync(folderFd);
}

}  // namespace stage::extension
