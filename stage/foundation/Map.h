#pragma once

#include "stage/foundation/Ref.h"

#include <sys/types.h>

#include <cassert>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace stage {

// A hash map from K to Ref-derived object pointers that owns one reference per stored
// value. Keys are never retained, also where they are object pointers (those are hashed and
// compared by address). Iteration order is the hash table's. Null values are never stored.
template <class K, class V>
class Map {
    static_assert(std::is_pointer<V>::value, "stage::Map holds pointers to Ref-derived objects");

public:
    using Table = std::unordered_map<K, V>;
    using iterator = typename Table::iterator;
    using const_iterator = typename Table::const_iterator;

    Map() { _data.max_load_factor(1.0f); }

    Map(const Map& other) : _data(other._data) {
        _data.max_load_factor(other._data.max_load_factor());
        retainAll();
    }

    // Takes over the other's table; no count changes.
    Map(Map&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    ~Map() { clear(); }

    Map& operator=(const Map& other) {
        if (this != &other) {
            clear();
            _data.max_load_factor(other._data.max_load_factor());
            _data = other._data;
            retainAll();
        }
        return *this;
    }

    Map& operator=(Map&& other) noexcept {
        if (this != &other) {
            clear();
            _data = std::move(other._data);
            other._data.clear();
        }
        return *this;
    }

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }

    // Buckets for n entries at the maximum load factor; entries and counts unchanged.
    void reserve(ssize_t n) {
        if (n > 0) _data.reserve(static_cast<size_t>(n));
    }

    // Stores value under key, replacing (and releasing) what was there. The new value is
    // retained first, so re-inserting the stored value never destroys it.
    void insert(const K& key, V value) {
        assert(value != nullptr);
        value->retain();
        erase(key);
        _data.emplace(key, value);
    }

    // The value under key, or null; no retain.
    V at(const K& key) const {
        auto it = _data.find(key);
        return it != _data.end() ? it->second : nullptr;
    }

    iterator find(const K& key) { return _data.find(key); }
    const_iterator find(const K& key) const { return _data.find(key); }

    // Releases the value under key, then removes the entry. Returns 1, or 0 when absent.
    size_t erase(const K& key) {
        auto it = _data.find(key);
        if (it == _data.end()) return 0;
        it->second->release();
        _data.erase(it);
        return 1;
    }

    // Releases the value at position, then removes the entry; returns the next position.
    iterator erase(const_iterator position) {
        assert(position != _data.cend());
        position->second->release();
        return _data.erase(position);
    }

    // erase(key) for each key, in order; absent keys are skipped.
    void erase(const std::vector<K>& keys) {
        for (const K& key : keys) erase(key);
    }

    // Releases every value in iteration order, then removes all entries.
    void clear() {
        for (auto& entry : _data) entry.second->release();
        _data.clear();
    }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }

private:
    void retainAll() {
        for (auto& entry : _data) entry.second->retain();
    }

    Table _data;
};

}  // namespace stage
