#pragma once

#include "stage/foundation/Ref.h"

#include <sys/types.h>

#include <cassert>
#include <type_traits>
#include <utility>
#include <vector>

namespace stage {

// An ordered sequence of Ref-derived object pointers that owns one reference per
// occurrence: adding retains, taking out releases, destroying or clearing releases all.
// Null is never stored. Indices are signed; -1 means "no index". Preconditions (non-null
// objects, indices in range, a non-empty sequence for front/back/popBack) are the caller's
// and are only asserted.
template <class T>
class Vector {
    // The pointee may still be incomplete here (a node holds a Vector of nodes).
    static_assert(std::is_pointer<T>::value, "stage::Vector holds pointers to Ref-derived objects");

public:
    using iterator = typename std::vector<T>::iterator;
    using const_iterator = typename std::vector<T>::const_iterator;
    using reverse_iterator = typename std::vector<T>::reverse_iterator;
    using const_reverse_iterator = typename std::vector<T>::const_reverse_iterator;

    Vector() = default;

    explicit Vector(ssize_t capacity) { reserve(capacity); }

    Vector(const Vector& other) : _data(other._data) { retainAll(); }

    // Takes over the other's storage; no count changes.
    Vector(Vector&& other) noexcept : _data(std::move(other._data)) { other._data.clear(); }

    ~Vector() { clear(); }

    Vector& operator=(const Vector& other) {
        if (this != &other) {
            clear();
            _data = other._data;
            retainAll();
        }
        return *this;
    }

    Vector& operator=(Vector&& other) noexcept {
        if (this != &other) {
            clear();
            std::vector<T>().swap(_data);
            _data.swap(other._data);
        }
        return *this;
    }

    // Queries: none of them retains or releases.

    ssize_t size() const { return static_cast<ssize_t>(_data.size()); }
    bool empty() const { return _data.empty(); }
    ssize_t capacity() const { return static_cast<ssize_t>(_data.capacity()); }

    void reserve(ssize_t n) {
        if (n > 0) _data.reserve(static_cast<size_t>(n));
    }

    T at(ssize_t index) const {
        assert(index >= 0 && index < size());
        return _data[static_cast<size_t>(index)];
    }

    T front() const {
        assert(!empty());
        return _data.front();
    }

    T back() const {
        assert(!empty());
        return _data.back();
    }

    // Index of the first occurrence of object, or -1.
    ssize_t getIndex(T object) const {
        for (size_t i = 0; i < _data.size(); ++i)
            if (_data[i] == object) return static_cast<ssize_t>(i);
        return -1;
    }

    bool contains(T object) const { return getIndex(object) != -1; }

    iterator begin() { return _data.begin(); }
    iterator end() { return _data.end(); }
    const_iterator begin() const { return _data.begin(); }
    const_iterator end() const { return _data.end(); }
    const_iterator cbegin() const { return _data.cbegin(); }
    const_iterator cend() const { return _data.cend(); }
    reverse_iterator rbegin() { return _data.rbegin(); }
    reverse_iterator rend() { return _data.rend(); }
    const_reverse_iterator rbegin() const { return _data.rbegin(); }
    const_reverse_iterator rend() const { return _data.rend(); }

    // Changes. Adding stores first and retains afterwards.

    void pushBack(T object) {
        assert(object != nullptr);
        _data.push_back(object);
        object->retain();
    }

    // Appends every element of other, in order. other must not be this sequence.
    void pushBack(const Vector& other) {
        assert(&other != this);
        _data.reserve(_data.size() + other._data.size());
        for (T object : other._data) {
            _data.push_back(object);
            object->retain();
        }
    }

    // Inserts before the element at index (index == size() appends).
    void insert(ssize_t index, T object) {
        assert(object != nullptr);
        assert(index >= 0 && index <= size());
        _data.insert(_data.begin() + index, object);
        object->retain();
    }

    // Takes the last element out, then releases it.
    void popBack() {
        assert(!empty());
        T last = _data.back();
        _data.pop_back();
        last->release();
    }

    // Releases the element at position, then removes it; returns the position that followed.
    iterator erase(iterator position) {
        assert(position >= _data.begin() && position < _data.end());
        (*position)->release();
        return _data.erase(position);
    }

    iterator erase(ssize_t index) {
        assert(index >= 0 && index < size());
        return erase(_data.begin() + index);
    }

    // Removes the first occurrence of object (every occurrence with removeAll), each
    // removal followed by one release. Nothing happens when object is absent.
    void eraseObject(T object, bool removeAll = false) {
        for (auto it = _data.begin(); it != _data.end();) {
            if (*it == object) {
                it = _data.erase(it);
                object->release();
                if (!removeAll) return;
            } else {
                ++it;
            }
        }
    }

    // Retains object before releasing the element it replaces, so that replacing an
    // element with itself never destroys it.
    void replace(ssize_t index, T object) {
        assert(object != nullptr);
        assert(index >= 0 && index < size());
        object->retain();
        _data[static_cast<size_t>(index)]->release();
        _data[static_cast<size_t>(index)] = object;
    }

    // Releases every element, first to last, then empties the sequence; capacity stays.
    void clear() {
        for (T object : _data) object->release();
        _data.clear();
    }

private:
    void retainAll() {
        for (T object : _data) object->retain();
    }

    std::vector<T> _data;
};

}  // namespace stage
