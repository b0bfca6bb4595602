#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace stage {

class DataVisitor;
class __Dictionary;

// One entry of a __Dictionary: a string or an integer key and the retained object.
class DictElement {
public:
    const std::string& getStrKey() const { return stringKey; }  // empty for integer keys
    int64_t getIntKey() const { return integerKey; }              // 0 for string keys
    Ref* getObject() const { return object; }
    // The next element in insertion order, or null.
    DictElement* getNext() const { return _next; }

    std::string stringKey;
    int64_t integerKey = 0;
    Ref* object = nullptr;

private:
    friend class __Dictionary;
    DictElement* _prev = nullptr;
    DictElement* _next = nullptr;
};

// Reference-counted dictionary of retained objects under string or integer keys, kept
// for scripts and older code. The key type is fixed by the first setObject and never
// reset. Iteration follows insertion order.
class __Dictionary : public Ref, public Clonable {
public:
    enum class DictType { kDictUnknown = 0, kDictStr, kDictInt };

    static __Dictionary* create();

    ~__Dictionary() override;

    // Replaces the object under key (the new one retained, the old one released).
    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, int64_t key);
    // Adds an element without looking for an existing one or touching the key type.
    void setObjectUnSafe(Ref* object, const std::string& key);
    void setObjectUnSafe(Ref* object, int64_t key);

    // Null when the key is not there (or the dictionary has no key type yet).
    Ref* objectForKey(const std::string& key) const;
    Ref* objectForKey(int64_t key) const;

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int64_t key);
    // Unlinks the element, releases its object and deletes it; null is ignored.
    void removeObjectForElememt(DictElement* element);
    // Every element goes, in insertion order; the key type stays.
    void removeAllObjects();

    // The first element in insertion order (null when empty); walk on with getNext().
    DictElement* getFirstElement() const { return _first; }
    int64_t count() const { return _count; }
    DictType getKeyType() const { return keyType; }

    virtual void acceptVisitor(DataVisitor& visitor);
    // Clones of the objects that are Clonable with a Ref clone, under the same keys.
    __Dictionary* clone() const override;

    DictType keyType = DictType::kDictUnknown;

protected:
    __Dictionary() = default;

private:
    DictElement* findString(const std::string& key) const;
    DictElement* findInteger(int64_t key) const;
    // Links the element last in insertion order, holding the object.
    void appendElement(DictElement* element, Ref* object);

    DictElement* _first = nullptr;
    DictElement* _last = nullptr;
    int64_t _count = 0;
    std::unordered_multimap<std::string, DictElement*> _stringTable;
    std::unordered_multimap<int64_t, DictElement*> _integerTable;
};

}  // namespace stage
