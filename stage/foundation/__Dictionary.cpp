/*
 * Keeps each entry in two structures at once: a doubly linked list that gives the insertion order,
 * and one of two hash tables that finds it by string or integer key. The list and the tables hold
 * the same DictElement pointers, so adding and removing must update both along with _count.
 * Entries enter through setObjectUnSafe and leave through removeObjectForElememt; setObject,
 * removeObjectForKey and removeAllObjects are built on these two. The dictionary owns the elements
 * and one reference to each object.
 */
#include "stage/foundation/__Dictionary.h"

#include "stage/foundation/Log.h"

#include "stage/foundation/DataVisitor.h"

namespace stage {

__Dictionary* __Dictionary::create() {
    auto* dictionary = new __Dictionary();
    dictionary->autorelease();
    return dictionary;
}

__Dictionary::~__Dictionary() { removeAllObjects(); }

DictElement* __Dictionary::findString(const std::string& key) const {
    auto it = _stringTable.find(key);
    return it == _stringTable.end() ? nullptr : it->second;
}

DictElement* __Dictionary::findInteger(int64_t key) const {
    auto it = _integerTable.find(key);
    return it == _integerTable.end() ? nullptr : it->second;
}

// Does only the list half of an insertion; the caller must file the element in a table as well, or
// it can never be removed. The object must not be null, which both callers check first.
void __Dictionary::appendElement(DictElement* element, Ref* object) {
    element->object = object;
    object->retain();
    element->_prev = _last;
    if (_last) {
        _last->_next = element;
    } else {
        _first = element;
    }
    _last = element;
    ++_count;
}

// The tables are multimaps, so a key that is already present gains a second element instead of
// being replaced. While keyType is still unknown, objectForKey does not find what was added this
// way.
void __Dictionary::setObjectUnSafe(Ref* object, const std::string& key) {
    if (!object) return;
    auto* element = new DictElement();
    element->stringKey = key;
    // Filed by its string key whatever the key type says.
    appendElement(element, object);
    _stringTable.emplace(key, element);
}

void __Dictionary::setObjectUnSafe(Ref* object, int64_t key) {
    if (!object) return;
    auto* element = new DictElement();
    element->integerKey = key;
    appendElement(element, object);
    _integerTable.emplace(key, element);
}

void __Dictionary::setObject(Ref* object, const std::string& key) {
    if (!object || keyType == DictType::kDictInt) {
        log("__Dictionary::setObject: refused: %s", object ? "integer keys only" : "null object");
        return;
    }
    if (keyType == DictType::kDictUnknown) keyType = DictType::kDictStr;
    DictElement* element = findString(key);
    if (!element) {
        setObjectUnSafe(object, key);
        return;
    }
    // Setting the same object again keeps its place in the order. A different object gets a new
    // element at the end: replacing a in a, b, c leaves b, c, a.
    if (element->object == object) return;
    Ref* old = element->object;
    old->retain();  // outlives its element, in case it owns the caller's key
    removeObjectForElememt(element);
    setObjectUnSafe(object, key);
    old->release();
}

void __Dictionary::setObject(Ref* object, int64_t key) {
    if (!object || keyType == DictType::kDictStr) {
        log("__Dictionary::setObject: refused: %s", object ? "string keys only" : "null object");
        return;
    }
    if (keyType == DictType::kDictUnknown) keyType = DictType::kDictInt;
    DictElement* element = findInteger(key);
    if (!element) {
        setObjectUnSafe(object, key);
        return;
    }
    if (element->object == object) return;
    Ref* old = element->object;
    // The key is a plain value here, so this reference only delays the old object's possible
    // destruction until the new element is in place.
    old->retain();
    removeObjectForElememt(element);
    setObjectUnSafe(object, key);
    old->release();
}

Ref* __Dictionary::objectForKey(const std::string& key) const {
    if (keyType == DictType::kDictUnknown || _count == 0) return nullptr;
    DictElement* element = findString(key);
    return element ? element->object : nullptr;
}

Ref* __Dictionary::objectForKey(int64_t key) const {
    if (keyType == DictType::kDictUnknown || _count == 0) return nullptr;
    DictElement* element = findInteger(key);
    return element ? element->object : nullptr;
}

void __Dictionary::removeObjectForKey(const std::string& key) {
    if (keyType == DictType::kDictUnknown) return;
    // Removes a single element, even if setObjectUnSafe filed several under this key.
    removeObjectForElememt(findString(key));
}

void __Dictionary::removeObjectForKey(int64_t key) {
    if (keyType == DictType::kDictUnknown) return;
    removeObjectForElememt(findInteger(key));
}

void __Dictionary::removeObjectForElememt(DictElement* element) {
    if (!element) return;
    // Out of whichever table filed it.
    bool unlinked = false;
    // An element does not record its table, so both are tried. One with an integer key has an
    // empty stringKey and may meet unrelated entries filed under ""; comparing pointers rather
    // than keys keeps those from being erased.
    for (auto [it, end] = _stringTable.equal_range(element->stringKey); it != end; ++it) {
        if (it->second == element) {
            _stringTable.erase(it);
            unlinked = true;
            break;
        }
    }
    if (!unlinked) {
        for (auto [it, end] = _integerTable.equal_range(element->integerKey); it != end; ++it) {
            if (it->second == element) {
                _integerTable.erase(it);
                unlinked = true;
                break;
            }
        }
    }
    if (!unlinked) return;  // not one of ours
    if (element->_prev) {
        element->_prev->_next = element->_next;
    } else {
        _first = element->_next;
    }
    if (element->_next) {
        element->_next->_prev = element->_prev;
    } else {
        _last = element->_prev;
    }
    --_count;
    // The object is read before its element is deleted and released last, so if the release
    // destroys it, code run by its destructor finds the list, tables and count already consistent.
    Ref* object = element->object;
    delete element;
    object->release();
}

// Each pass unlinks the head, and the loop ends only because removal succeeds every time. Removal
// looks an element up by its own key, so stringKey and integerKey must not be changed while it is
// linked.
void __Dictionary::removeAllObjects() {
    while (_first) removeObjectForElememt(_first);
}

void __Dictionary::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Dictionary* __Dictionary::clone() const {
    __Dictionary* copy = create();
    // Elements added by setObjectUnSafe alone leave the key type unknown, and the copy is then
    // empty.
    if (keyType == DictType::kDictUnknown) return copy;
    for (DictElement* element = _first; element; element = element->_next) {
        auto* clonable = dynamic_cast<Clonable*>(element->object);
        if (!clonable) continue;
        Clonable* made = clonable->clone();
        auto* object = dynamic_cast<Ref*>(made);
        if (!object) {
            delete made;
            continue;
        }
        if (keyType == DictType::kDictStr) {
            // The first setObject also fixes the copy's key type, so a copy in which nothing could
            // be cloned stays without one. Duplicate keys collapse to the last clone.
            copy->setObject(object, element->stringKey);
        } else {
            copy->setObject(object, element->integerKey);
        }
    }
    return copy;
}

}  // namespace stage
