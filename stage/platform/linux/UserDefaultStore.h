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

    // Opens the store kept in the file at path; a missing file is an empty store, a
    // corrupt one is logged, moved aside (path + ".corrupt") and the store starts empty.
    explicit UserDefaultStore(std::string path);
    // Writes pending changes.
    ~UserDefaultStore();

    UserDefaultStore(const UserDefaultStore&) = delete;
    UserDefaultStore& operator=(const UserDefaultStore&) = delete;

    std::optional<Entry> get(const std::string& key) const;
    void set(const std::string& key, const Entry& entry);

    // Writes the store to its file when it changed since the last write: a temporary file
    // beside it, then a rename, so a crash never leaves half a file. False when the write
    // failed (the changes stay pending).
    bool synchronize();

    const std::string& path() const { return _path; }

private:
    void load();

    std::string _path;
    mutable std::mutex _mutex;
    std::map<std::string, Entry> _entries;
    bool _dirty = false;
};

}  // namespace stage
