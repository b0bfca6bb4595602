// Linux stand-in for the phone's per-application user-defaults store.
//
// Replaces: the platform's user-defaults domain, which keeps number and string objects
// under text keys and writes itself to disk.
// Supports: bool, int, float, double and string values; reading any value as another
// kind with the platform store's conversions (a number read as text gives its text, a
// string read as a number parses its leading number); one file in the writable folder,
// written atomically on synchronise and when the store is closed, with a lock file beside
// it that lets two processes on one folder clear what a killed save left.
// Does not: watch the file for changes made by another process, or keep dates, data,
// arrays or dictionaries.
#include "stage/platform/linux/UserDefaultStore.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "stage/foundation/Log.h"
#include "stage/platform/linux/AtomicFile.h"

namespace stage {

namespace {

constexpr const char* kHeader = "stage-user-defaults 1";

char kindLetter(UserDefaultStore::Kind kind) {
    switch (kind) {
    case UserDefaultStore::Kind::Bool: return 'b';
    case UserDefaultStore::Kind::Int: return 'i';
    case UserDefaultStore::Kind::Float: return 'f';
    case UserDefaultStore::Kind::Double: return 'd';
    case UserDefaultStore::Kind::String: return 's';
    }
    return 's';
}

bool kindFromLetter(char letter, UserDefaultStore::Kind* kind) {
    switch (letter) {
    case 'b': *kind = UserDefaultStore::Kind::Bool; return true;
    case 'i': *kind = UserDefaultStore::Kind::Int; return true;
    case 'f': *kind = UserDefaultStore::Kind::Float; return true;
    case 'd': *kind = UserDefaultStore::Kind::Double; return true;
    case 's': *kind = UserDefaultStore::Kind::String; return true;
    default: return false;
    }
}

std::string escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

bool unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\': *out += '\\'; break;
        case 't': *out += '\t'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        default: return false;
        }
    }
    return true;
}

// Shortest text that reads back as the same value.
template <typename T>
std::string numberText(T value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The leading decimal number of a text, as the platform store reads strings as numbers:
// leading white space skipped, nothing numeric gives 0.
double leadingNumber(const std::string& text) {
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // Only decimal forms: no hexadecimal, no "inf"/"nan" words.
    const char* q = p;
    if (*q == '+' || *q == '-')
        ++q;
    if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.')
        return 0;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
        return 0;
    return std::strtod(p, nullptr);
}

int clampToInt(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

bool takeLock(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Earlier versions named their temporary files as anybody may name a file of their own:
// the store's name, a dot and six letters or digits ("UserDefault.store.backup"). Such a
// file is taken for one only when its bytes show a save cut short: the store's first line,
// as every save writes it first, and a last line without its line feed, which no whole
// store, and so no copy of one, ends in. An empty file, or one holding a whole store,
// stays: it may be the player's.
bool isCutShortSave(int fd) {
    const std::string head = std::string(kHeader) + "\n";
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size <= static_cast<off_t>(head.size()))
        return false;
    std::string first(head.size(), '\0');
    char last = '\n';
    return ::pread(fd, first.data(), first.size(), 0) == static_cast<ssize_t>(first.size()) && first == head &&
           ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n';
}

// Whether fd is open on a regular file, the one kind a lock file may be.
bool isRegularFile(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// The lock file, open. Anything else in its place would lock nothing, and so no stray
// temporary file would ever go: a link is removed (never followed), and so is an empty
// folder, a FIFO or a socket, and the lock file made in their place. A folder holding
// files stays, and so does anything else that is not a regular file, with a line that
// says so. A FIFO is opened without waiting for a peer, and then closed.
int openLockFile(const std::string& name) {
    constexpr int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const auto openRegular = [&name] {
        const int fd = ::open(name.c_str(), flags, 0600);
        if (fd < 0 || isRegularFile(fd))
            return fd;
        ::close(fd);
        errno = 0;  // open, but not on a file a lock can be
        return -1;
    };
    int fd = openRegular();
    if (fd >= 0)
        return fd;
    struct stat st;
    const char* replaced = nullptr;
    if (::lstat(name.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode) && ::unlink(name.c_str()) == 0)
            replaced = "link";
        else if (S_ISDIR(st.st_mode) && ::rmdir(name.c_str()) == 0)
            replaced = "empty folder";
        else if (S_ISFIFO(st.st_mode) && ::unlink(name.c_str()) == 0)
            replaced = "FIFO";
        else if (S_ISSOCK(st.st_mode) && ::unlink(name.c_str()) == 0)
            replaced = "socket";
    }
    fd = openRegular();
    if (fd < 0)
        log("UserDefault: cannot open the lock file '%s': %s; stray temporary files stay", name.c_str(),
            errno == 0 ? "not a regular file" : std::strerror(errno));
    else if (replaced)
        log("UserDefault: replaced the %s at '%s' with a lock file", replaced, name.c_str());
    return fd;
}

// The lock that the saves of one store share, in this process and in others: the file
// PATH.lock beside the store, taken with flock. A save holds it shared from before its
// temporary file is made until that file is renamed or removed, so whoever has it
// exclusively knows that no save is under way, and that every temporary file of the store
// was left by a save that was cut short. The kernel lets it go when its holder dies; the
// file stays.
class SaveLock {
public:
    // Takes the lock shared, first removing the store's stray temporary files when no save
    // is under way. Without a lock file it can take (a folder with files in its place, a
    // folder that takes no files, a file system without locks) nothing is locked and
    // nothing removed, and a line says why: the save goes on, and fails on its own if it
    // must.
    explicit SaveLock(const std::string& path) {
        _fd = openLockFile(path + ".lock");
        if (_fd < 0)
            return;
        if (takeLock(_fd, LOCK_EX | LOCK_NB)) {
            // The copies of a damaged store are written through temporary files as well.
            const size_t removed = removeTemporaryFiles({path, path + ".corrupt"}, isCutShortSave);
            if (removed > 0)
                log("UserDefault: removed %zu temporary file%s that a cut-short save left beside '%s'", removed,
                    removed == 1 ? "" : "s", path.c_str());
        }
        // From exclusive to shared, or shared at once: waits only while another start or
        // save removes temporary files.
        if (!takeLock(_fd, LOCK_SH)) {
            log("UserDefault: cannot take the lock file '%s.lock': %s; stray temporary files stay", path.c_str(),
                std::strerror(errno));
            ::close(_fd);
            _fd = -1;
        }
    }
    ~SaveLock() {
        if (_fd >= 0)
            ::close(_fd);
    }
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

private:
    int _fd = -1;
};

}  // namespace

UserDefaultStore::Entry UserDefaultStore::Entry::fromBool(bool value) {
    return Entry{Kind::Bool, value ? 1.0 : 0.0, {}};
}
UserDefaultStore::Entry UserDefaultStore::Entry::fromInt(int value) {
    return Entry{Kind::Int, static_cast<double>(value), {}};
}
UserDefaultStore::Entry UserDefaultStore::Entry::fromFloat(float value) {
    return Entry{Kind::Float, static_cast<double>(value), {}};
}
UserDefaultStore::Entry UserDefaultStore::Entry::fromDouble(double value) {
    return Entry{Kind::Double, value, {}};
}
UserDefaultStore::Entry UserDefaultStore::Entry::fromString(const std::string& value) {
    return Entry{Kind::String, 0, value};
}

// Strings: true for a leading "Y", "y", "T", "t" or a digit 1-9, after white space, a
// sign and leading zeros.
bool UserDefaultStore::Entry::toBool() const {
    if (kind != Kind::String)
        return number != 0;
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == 'Y' || *p == 'y' || *p == 'T' || *p == 't')
        return true;
    if (*p == '+' || *p == '-')
        ++p;
    while (*p == '0')
        ++p;
    return *p >= '1' && *p <= '9';
}

int UserDefaultStore::Entry::toInt() const {
    if (kind != Kind::String)
        return clampToInt(number);
    // Leading digits only, saturating.
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        value = value * 10 + (*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float UserDefaultStore::Entry::toFloat() const {
    return static_cast<float>(toDouble());
}

double UserDefaultStore::Entry::toDouble() const {
    return kind == Kind::String ? leadingNumber(text) : number;
}

std::string UserDefaultStore::Entry::toString() const {
    switch (kind) {
    case Kind::String: return text;
    case Kind::Bool: return number != 0 ? "1" : "0";
    case Kind::Int: return std::to_string(static_cast<int>(number));
    case Kind::Float: return numberText(static_cast<float>(number));
    case Kind::Double: return numberText(number);
    }
    return text;
}

UserDefaultStore::UserDefaultStore(std::string path) : _path(std::move(path)) {
    load();
}

UserDefaultStore::~UserDefaultStore() {
    synchronize();
}

std::optional<UserDefaultStore::Entry> UserDefaultStore::get(const std::string& key) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _entries.find(key);
    if (it == _entries.end())
        return std::nullopt;
    return it->second;
}

void UserDefaultStore::set(const std::string& key, const Entry& entry) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries[key] = entry;
    _dirty = true;
}

bool UserDefaultStore::synchronize() {
    std::lock_guard<std::mutex> lock(_mutex);
    return lockedWrite();
}

bool UserDefaultStore::lockedWrite() {
    if (!_dirty)
        return true;
    std::string bytes = std::string(kHeader) + "\n";
    for (const auto& [key, entry] : _entries) {
        bytes += kindLetter(entry.kind);
        bytes += '\t';
        bytes += escape(key);
        bytes += '\t';
        bytes += entry.kind == Kind::String ? escape(entry.text) : entry.toString();
        bytes += '\n';
    }
    SaveLock lock(_path);
    if (!writeFileAtomically(_path, bytes)) {
        log("UserDefault: cannot write '%s': %s", _path.c_str(), std::strerror(errno));
        return false;
    }
    _dirty = false;
    return true;
}

namespace {

UserDefaultStore::RepairStepHook g_repairStepHook = nullptr;

void repairStep(const char* step) {
    if (g_repairStepHook)
        g_repairStepHook(step);
}

// One line of the store, or none when it does not read. `key` is set whenever the key
// column is whole, so that the log can name what a damaged line held.
std::optional<UserDefaultStore::Entry> parseLine(const std::string& line, std::string* key) {
    key->clear();
    const size_t tab1 = line.find('\t');
    const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab1 != 1 || tab2 == std::string::npos || !unescape(line.substr(2, tab2 - 2), key)) {
        key->clear();
        return std::nullopt;
    }
    UserDefaultStore::Entry entry;
    std::string value;
    if (!kindFromLetter(line[0], &entry.kind) || !unescape(line.substr(tab2 + 1), &value))
        return std::nullopt;
    if (entry.kind == UserDefaultStore::Kind::String) {
        entry.text = value;
        return entry;
    }
    // The whole value is the number: a zero byte in it ends no number. Each kind reads as
    // its setter stores it: a float at single precision, as it was before it was written.
    char* end = nullptr;
    const double number = entry.kind == UserDefaultStore::Kind::Float ? std::strtof(value.c_str(), &end)
                                                                      : std::strtod(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size())
        return std::nullopt;
    switch (entry.kind) {
    case UserDefaultStore::Kind::Bool:
        entry.number = number != 0 ? 1 : 0;
        break;
    case UserDefaultStore::Kind::Int:
        // The store writes whole numbers of the int range only; any other is no int.
        if (!(number >= INT_MIN && number <= INT_MAX) || std::trunc(number) != number)
            return std::nullopt;
        entry.number = static_cast<int>(number);
        break;
    default:
        entry.number = number;
    }
    return entry;
}

}  // namespace

void UserDefaultStore::setRepairStepHook(RepairStepHook hook) {
    g_repairStepHook = hook;
}

void UserDefaultStore::load() {
    // Held while a damaged store is mended: the copy set aside is written through a
    // temporary file too.
    SaveLock lock(_path);
    FILE* file = std::fopen(_path.c_str(), "rb");
    if (!file)
        return;  // no store yet
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);

    std::map<std::string, Entry> entries;
    size_t lost = 0;
    size_t start = bytes.find('\n');
    if (!readError && bytes == kHeader)
        return;  // an empty store whose line feed was cut off
    if (readError || start == std::string::npos || bytes.compare(0, start, kHeader) != 0) {
        setAside(bytes, {}, 1, !readError);
        return;
    }
    // Each line stands alone: a damaged one loses its value only. Every line the store
    // writes ends in a line feed, so a last line without one was cut short and its value
    // may read wrong: it is lost as well.
    for (int number = 2; ++start < bytes.size(); ++number) {
        const size_t end = bytes.find('\n', start);
        const bool cut = end == std::string::npos;
        const std::string line = bytes.substr(start, cut ? std::string::npos : end - start);
        std::string key;
        std::optional<Entry> entry = parseLine(line, &key);
        if (entry && !cut) {
            entries[key] = *entry;
        } else {
            ++lost;
            const std::string what = key.empty() ? "a value" : "the value of '" + key + "'";
            log("UserDefault: line %d of '%s' %s; %s is lost", number, _path.c_str(),
                cut ? "is cut off" : "cannot be read", what.c_str());
        }
        if (cut)
            break;
        start = end;
    }
    if (lost == 0) {
        _entries = std::move(entries);
        return;
    }
    setAside(bytes, std::move(entries), lost, true);
}

// The damaged file is copied beside the store first, under a name no earlier copy has,
// and only then replaced: a crash between the steps leaves both, and the next start does
// the same again. A file that could not be read to its end is not copied, as the rest of
// it would be lost: the file itself takes the name.
void UserDefaultStore::setAside(const std::string& bytes, std::map<std::string, Entry> readable,
                                size_t lost, bool readWhole) {
    const std::string aside = readWhole ? writeNewFileAtomically(_path + ".corrupt", bytes)
                                        : linkAsNewFile(_path, _path + ".corrupt");
    if (!aside.empty())
        repairStep("kept aside");
    if (readable.empty()) {
        if (aside.empty()) {
            log("UserDefault: '%s' is corrupt and cannot be set aside; starting empty", _path.c_str());
            return;
        }
        ::unlink(_path.c_str());
        repairStep("removed");
        log("UserDefault: '%s' is corrupt; moved to '%s', starting empty", _path.c_str(), aside.c_str());
        return;
    }
    _entries = std::move(readable);
    if (aside.empty()) {
        // Kept as it is: the next save replaces it.
        log("UserDefault: '%s' is damaged and cannot be copied aside; kept %zu values, lost %zu",
            _path.c_str(), _entries.size(), lost);
        return;
    }
    _dirty = true;
    lockedWrite();
    repairStep("rewritten");
    log("UserDefault: '%s' was damaged; kept %zu values, lost %zu; the damaged file is '%s'", _path.c_str(),
        _entries.size(), lost, aside.c_str());
}

}  // namespace stage
