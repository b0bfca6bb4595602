#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace stage {

// The typed key-value store under the user defaults; see UserDefaultStore.cpp for what
// it stands in for. Every operation is thread-safe.
class UserDefaultStore {
public:
    enum class Kind { Bool, Int, Float, Double, String };

    // One stored object: a number of one kind or a string, read back in any kind with the
    // store's conversions.
    struct Entry {
        Kind kind = Kind::Int;
        double number = 0;  // bool, int, float and double values
        std::string text;   // string values

        static Entry fromBool(bool value);
        static Entry fromInt(int value);
        static Entry fromFloat(float value);
        static Entry fromDouble(double value);
        static Entry fromString(const std::string& value);

        bool toBool() const;
        int toInt() const;
        float toFloat() const;
        double toDouble() const;
        std::string toString() const;
    };

    // Opens the store kept in the file at path; a missing file is an empty store. A file
    // with damaged lines keeps every line that reads: the damaged file is copied beside it
    // (path + ".corrupt", or ".corrupt.1" and so on when that is taken), the lost lines are
    // logged and the store is written again without them. A file of which nothing reads is
    // moved aside the same way and the store starts empty. The temporary files that saves
    // cut short left beside it go (of those named as earlier versions named them, only the
    // ones that hold a save cut short: such a name may be a file of the player's), unless
    // a save of the store (in another process too) is under way: the saves share the lock
    // file path + ".lock", which stays; a link, an empty folder, a FIFO or a socket there
    // gives way to it, and a lock file that cannot be opened or taken is logged.
    explicit UserDefaultStore(std::string path);
    // Writes pending changes.
    ~UserDefaultStore();

    UserDefaultStore(const UserDefaultStore&) = delete;
    UserDefaultStore& operator=(const UserDefaultStore&) = delete;

    std::optional<Entry> get(const std::string& key) const;
    void set(const std::string& key, const Entry& entry);

    // Writes the store to its file when it changed since the last write: a temporary file
    // beside it, then a rename, so a crash never leaves half a file; stray temporary files
    // go first, as at the start. False when the write failed (the changes stay pending and
    // the log line says why).
    bool synchronize();

    const std::string& path() const { return _path; }

    // For tests: called after each step of setting a damaged file aside ("kept aside",
    // then "rewritten" or "removed"); throwing from it stops there, as a crash would.
    using RepairStepHook = void (*)(const char* step);
    static void setRepairStepHook(RepairStepHook hook);

private:
    void load();
    void setAside(const std::string& bytes, std::map<std::string, Entry> readable, size_t lost, bool readWhole);
    // synchronize() under the lock already held (or before the store is shared).
    bool lockedWrite();

    std::string _path;
    mutable std::mutex _mutex;
    std::map<std::string, Entry> _entries;
    bool _dirty = false;
};

}  // namespace stage
