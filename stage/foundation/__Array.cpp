/*
 * Implements a retained-object array as a thin layer over the stArray functions, which do the
 * storing, growing and removing on the one stArray held in data. The creating functions run new,
 * initWithCapacity and autorelease in that order, and the other methods use data without a null
 * check, so initWithCapacity must come first. Objects are matched by pointer, not by content. Only
 * clone makes new elements; adding from another array shares the same objects.
 */
#include "stage/foundation/__Array.h"

#include "stage/foundation/Log.h"

#include "stage/foundation/DataVisitor.h"

#include <cstdlib>

namespace stage {

__Array::__Array() = default;

__Array::~__Array() { stArrayFree(data); }

bool __Array::initWithCapacity(int64_t capacity) {
    // A repeated call drops the old storage together with its contents and starts empty.
    if (data) stArrayFree(data);
    data = stArrayNew(capacity);
    return true;
}

__Array* __Array::create() { return createWithCapacity(7); }

__Array* __Array::createWithObject(Ref* object) {
    __Array* array = create();
    array->addObject(object);
    return array;
}

// The autorelease balances the reference that new gives, so a caller that wants to keep the array
// must retain it.
__Array* __Array::createWithCapacity(int64_t capacity) {
    auto* array = new __Array();
    array->initWithCapacity(capacity);
    array->autorelease();
    return array;
}

__Array* __Array::createWithArray(__Array* otherArray) {
    return otherArray ? otherArray->clone() : create();
}

int64_t __Array::getIndexOfObject(Ref* object) const { return stArrayGetIndexOfObject(data, object); }

Ref* __Array::getObjectAtIndex(int64_t index) const {
    if (index < 0 || index >= data->count) return nullptr;
    return data->items[index];
}

Ref* __Array::getLastObject() const { return data->count > 0 ? data->items[data->count - 1] : nullptr; }

Ref* __Array::getRandomObject() {
    if (data->count == 0) return nullptr;
    // Single precision throughout: a rand() near 2^31 rounds to exactly 1.
    float r = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    // An r of exactly 1 would give index == count, one past the end, so it wraps to the first
    // element. Otherwise the product is cut down to a whole index: count 5 and r 0.5 give 2.5,
    // hence 2.
    if (r == 1.0f) r = 0.0f;
    int64_t index = static_cast<int64_t>(static_cast<float>(data->count) * r);
    if (index >= data->count) index = data->count - 1;  // RAND_MAX above 2^31 - 1
    return data->items[index];
}

bool __Array::containsObject(Ref* object) const { return stArrayContainsObject(data, object); }

bool __Array::isEqualToArray(__Array* otherArray) {
    // A null array counts as an empty one.
    if (!otherArray) return data->count == 0;
    for (int64_t i = 0; i < data->count; ++i) {
        if (i >= otherArray->count() || data->items[i] != otherArray->data->items[i]) return false;
    }
    return true;
}

void __Array::addObject(Ref* object) { stArrayAppendObjectWithResize(data, object); }

void __Array::addObjectsFromArray(__Array* otherArray) {
    if (otherArray) stArrayAppendArrayWithResize(data, otherArray->data);
}

void __Array::insertObject(Ref* object, int64_t index) { stArrayInsertObjectAtIndex(data, object, index); }

void __Array::setObject(Ref* object, int64_t index) { replaceObjectAtIndex(index, object, true); }

void __Array::removeLastObject(bool releaseObj) {
    if (data->count == 0) {
        log("__Array::removeLastObject: refused: the array is empty");
        return;
    }
    stArrayRemoveObjectAtIndex(data, data->count - 1, releaseObj);
}

void __Array::removeObject(Ref* object, bool releaseObj) { stArrayRemoveObject(data, object, releaseObj); }

void __Array::removeObjectAtIndex(int64_t index, bool releaseObj) {
    stArrayRemoveObjectAtIndex(data, index, releaseObj);
}

void __Array::removeObjectsInArray(__Array* otherArray) {
    if (otherArray) stArrayRemoveArray(data, otherArray->data);
}

void __Array::removeAllObjects() { stArrayRemoveAllObjects(data); }

void __Array::fastRemoveObjectAtIndex(int64_t index) { stArrayFastRemoveObjectAtIndex(data, index); }

void __Array::fastRemoveObject(Ref* object) { stArrayFastRemoveObject(data, object); }

void __Array::exchangeObject(Ref* object1, Ref* object2) {
    int64_t index1 = stArrayGetIndexOfObject(data, object1);
    if (index1 == -1) return;
    int64_t index2 = stArrayGetIndexOfObject(data, object2);
    if (index2 == -1) return;
    stArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(int64_t index1, int64_t index2) {
    stArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::replaceObjectAtIndex(int64_t index, Ref* object, bool /*releaseObject*/) {
    if (!object || index < 0 || index >= data->count) return;
    // Inserting first pushes the old object to index + 1, where the next line removes it: putting
    // X at 1 in [A, B, C] gives [A, X, B, C], then [A, X, C]. This order also keeps an object
    // alive when it replaces itself, since it is held a second time before the release.
    stArrayInsertObjectAtIndex(data, object, index);
    stArrayRemoveObjectAtIndex(data, index + 1, true);
}

void __Array::reverseObjects() {
    if (data->count < 2) return;
    const int64_t half = data->count / 2;
    const int64_t last = data->count - 1;
    // With an odd count the middle element stays put: 5 elements swap 0 with 4 and 1 with 3.
    for (int64_t i = 0; i < half; ++i) stArraySwapObjectsAtIndexes(data, i, last - i);
}

void __Array::reduceMemoryFootprint() { stArrayShrink(data); }

void __Array::acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }

__Array* __Array::clone() const {
    auto* copy = new __Array();
    // An empty source asks for capacity 1, because 0 would be turned into the default of 7.
    copy->initWithCapacity(data->count > 0 ? data->count : 1);
    copy->autorelease();
    for (int64_t i = 0; i < data->count; ++i) {
        auto* clonable = dynamic_cast<Clonable*>(data->items[i]);
        if (!clonable) continue;
        Clonable* made = clonable->clone();
        if (auto* element = dynamic_cast<Ref*>(made)) {
            copy->addObject(element);
        } else {
            // A clone that is not a Ref cannot be stored or autoreleased, so it is destroyed here;
            // a null clone also ends up here, harmlessly.
            delete made;
        }
    }
    return copy;
}

}  // namespace stage
