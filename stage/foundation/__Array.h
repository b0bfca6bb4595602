#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/stArray.h"

#include <string>

namespace stage {

class DataVisitor;

// Reference-counted array of retained objects over an stArray; the older sibling of
// Vector<T>, kept for scripts and older code. Creating functions return autoreleased
// arrays unless said otherwise. Indices are signed 64-bit.
class __Array : public Ref, public Clonable {
public:
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    // A capacity of 0 becomes 7.
    static __Array* createWithCapacity(int64_t capacity);
    // A deep copy of otherArray (see clone).
    static __Array* createWithArray(__Array* otherArray);
    // The file's property-list array as __String objects (an empty array when the file is
    // missing or unreadable), autoreleased. Defined by the platform library.
    static __Array* createWithContentsOfFile(const std::string& fileName);
    // The same, but owned by the caller (reference count 1, in no pool).
    static __Array* createWithContentsOfFileThreadSafe(const std::string& fileName);

    ~__Array() override;

    int64_t count() const { return data->count; }
    int64_t capacity() const { return data->capacity; }
    int64_t getIndexOfObject(Ref* object) const;
    // No retain; 0 <= index < count (null otherwise).
    Ref* getObjectAtIndex(int64_t index) const;
    // Null when empty.
    Ref* getLastObject() const;
    // Null when empty; draws from the C library's rand().
    Ref* getRandomObject();
    bool containsObject(Ref* object) const;
    // Same objects at every index of this array (otherArray's extra elements are not looked at).
    bool isEqualToArray(__Array* otherArray);

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    void insertObject(Ref* object, int64_t index);
    void setObject(Ref* object, int64_t index);  // replaceObjectAtIndex with release

    void removeLastObject(bool releaseObj = true);
    void removeObject(Ref* object, bool releaseObj = true);
    void removeObjectAtIndex(int64_t index, bool releaseObj = true);
    void removeObjectsInArray(__Array* otherArray);
    void removeAllObjects();
    // Constant time; the last element takes the freed slot.
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(int64_t index);

    // Swaps the first occurrences of both; nothing when either is absent.
    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(int64_t index1, int64_t index2);
    // The replaced object is always released, whatever releaseObject says.
    void replaceObjectAtIndex(int64_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    // Shrinks the capacity to the count.
    void reduceMemoryFootprint();

    virtual void acceptVisitor(DataVisitor& visitor);
    // Clones of the elements that are Clonable with a Ref clone; others are skipped.
    __Array* clone() const override;

    stArray* data = nullptr;

protected:
    __Array();
    bool initWithCapacity(int64_t capacity);
};

}  // namespace stage
