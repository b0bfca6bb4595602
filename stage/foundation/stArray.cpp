/*
 * Implements two growable arrays in malloc memory: one retains objects on insertion and normally
 * releases them on removal, the other stores raw pointers and leaves ownership to its user.
 * Insertions make room first, then shift the tail and store the value; ordered removals lower
 * count before closing the gap. Bad indexes and null objects pass through shared checks that log
 * and leave the array unchanged. A failed allocation aborts the program, so callers need no null
 * check on a new array.
 */
#include "stage/foundation/stArray.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Ref.h"

#include <cstdlib>
#include <cstring>

namespace stage {

// Precondition breaks (null objects, indices out of range, appending without room)
// are refused with a log line, or made safe, rather than corrupting memory.

namespace {

template <typename T>
T* reallocateSlots(T* items, int64_t capacity) {
    // The block may move, so callers must store the returned pointer and drop older copies of
    // items; slots gained by growing are uninitialised.
    void* slots = std::realloc(items, static_cast<size_t>(capacity) * sizeof(T));
    if (!slots) std::abort();  // out of memory: nothing sensible is left to do
    return static_cast<T*>(slots);
}

bool validIndex(const stArray* arr, int64_t index) { return index >= 0 && index < arr->count; }

// Whether the call may go on; a refusal is logged.
bool allowed(bool condition, const char* function, const char* why) {
    if (!condition)
        log("%s: refused: %s", function, why);
    return condition;
}

bool checkIndex(const char* function, const stArray* arr, int64_t index) {
    return allowed(validIndex(arr, index), function, "index out of range");
}

}  // namespace

stArray* stArrayNew(int64_t capacity) {
    // Negative requests also become 7; a capacity of at least 1 is what lets doubling make
    // progress.
    if (capacity <= 0) capacity = 7;
    auto* arr = static_cast<stArray*>(std::malloc(sizeof(stArray)));
    if (!arr) std::abort();
    arr->count = 0;
    arr->capacity = capacity;
    arr->items = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (!arr->items) std::abort();
    return arr;
}

void stArrayFree(stArray*& arr) {
    if (!arr) return;
    // Has to come before the frees, because the release loop still reads the slots.
    stArrayRemoveAllObjects(arr);
    std::free(arr->items);
    std::free(arr);
    arr = nullptr;
}

void stArrayRemoveAllObjects(stArray* arr) {
    while (arr->count > 0) {
        // Count drops before the release, so a destructor that looks at the array no longer finds
        // this object inside its range.
        --arr->count;
        Ref* object = arr->items[arr->count];
        if (object) object->release();
    }
}

void stArrayDoubleCapacity(stArray* arr) {
    arr->capacity *= 2;
    arr->items = reallocateSlots(arr->items, arr->capacity);
}

// Doubles until the extra elements fit: with count 7, capacity 7 and extra 10, the capacity goes
// 7, 14, 28. A capacity of 0 would loop forever.
void stArrayEnsureExtraCapacity(stArray* arr, int64_t extra) {
    while (arr->capacity < arr->count + extra) stArrayDoubleCapacity(arr);
}

void stArrayShrink(stArray* arr) {
    // Skips the reallocation when the array is already tight, including the empty array with its
    // single slot; keeping that slot lets later doubling work.
    if (arr->capacity > arr->count && !(arr->count == 0 && arr->capacity == 1)) {
        arr->capacity = arr->count > 0 ? arr->count : 1;
        arr->items = reallocateSlots(arr->items, arr->capacity);
    }
}

int64_t stArrayGetIndexOfObject(stArray* arr, Ref* object) {
    for (int64_t i = 0; i < arr->count; ++i) {
        // Compares pointers, not contents, and returns the first match when an object is stored
        // more than once.
        if (arr->items[i] == object) return i;
    }
    return -1;
}

bool stArrayContainsObject(stArray* arr, Ref* object) { return stArrayGetIndexOfObject(arr, object) != -1; }

void stArrayAppendObject(stArray* arr, Ref* object) {
    if (!allowed(object != nullptr, "stArrayAppendObject", "null object")) return;
    // Callers that made no room still get their object stored, at the cost of a log line; the
    // resize variants grow beforehand and so don't reach this branch.
    if (arr->count >= arr->capacity) {
        log("stArrayAppendObject: no room: the array grows");
        stArrayEnsureExtraCapacity(arr, 1);
    }
    object->retain();
    arr->items[arr->count++] = object;
}

void stArrayAppendObjectWithResize(stArray* arr, Ref* object) {
    stArrayEnsureExtraCapacity(arr, 1);
    stArrayAppendObject(arr, object);
}

void stArrayAppendArray(stArray* arr, stArray* plusArr) {
    if (!plusArr) return;
    // Fixed before the loop because appending an array to itself raises count on each pass, and a
    // live bound would never be reached.
    const int64_t n = plusArr->count;  // plusArr may be arr itself
    for (int64_t i = 0; i < n; ++i) stArrayAppendObject(arr, plusArr->items[i]);
}

void stArrayAppendArrayWithResize(stArray* arr, stArray* plusArr) {
    if (!plusArr) return;
    stArrayEnsureExtraCapacity(arr, plusArr->count);
    stArrayAppendArray(arr, plusArr);
}

void stArrayInsertObjectAtIndex(stArray* arr, Ref* object, int64_t index) {
    // The checks stop at the first refusal, before any growth, shift or retain has happened.
    if (!allowed(object != nullptr, "stArrayInsertObjectAtIndex", "null object") ||
        !allowed(index >= 0 && index <= arr->count, "stArrayInsertObjectAtIndex",
                 "index out of range"))
        return;
    stArrayEnsureExtraCapacity(arr, 1);
    // With count 5 and index 2, slots 2 to 4 move to 3 to 5. The ranges overlap, hence memmove;
    // inserting at the end moves nothing.
    std::memmove(arr->items + index + 1, arr->items + index,
                 static_cast<size_t>(arr->count - index) * sizeof(Ref*));
    object->retain();
    arr->items[index] = object;
    ++arr->count;
}

void stArraySwapObjectsAtIndexes(stArray* arr, int64_t index1, int64_t index2) {
    if (!checkIndex("stArraySwapObjectsAtIndexes", arr, index1) ||
        !checkIndex("stArraySwapObjectsAtIndexes", arr, index2))
        return;
    // Both references stay in the array, so no retain or release is needed; equal indexes change
    // nothing.
    Ref* object = arr->items[index1];
    arr->items[index1] = arr->items[index2];
    arr->items[index2] = object;
}

// With releaseObject false, the array's reference isn't given back, and the caller becomes
// responsible for it.
void stArrayRemoveObjectAtIndex(stArray* arr, int64_t index, bool releaseObject) {
    if (!checkIndex("stArrayRemoveObjectAtIndex", arr, index)) return;
    Ref* object = arr->items[index];
    --arr->count;
    // Count is already lowered here: removing index 1 of 5 leaves count 4, so three pointers move
    // down from slots 2 to 4.
    std::memmove(arr->items + index, arr->items + index + 1,
                 static_cast<size_t>(arr->count - index) * sizeof(Ref*));
    // Released after the slot is gone, so a destructor that looks at the array sees it settled.
    if (releaseObject && object) object->release();
}

void stArrayFastRemoveObjectAtIndex(stArray* arr, int64_t index) {
    if (!checkIndex("stArrayFastRemoveObjectAtIndex", arr, index)) return;
    Ref* object = arr->items[index];
    const int64_t last = --arr->count;
    // Removing index 1 from A, B, C, D leaves A, D, C. For the last element this is a harmless
    // self-assignment.
    arr->items[index] = arr->items[last];
    if (object) object->release();
}

void stArrayFastRemoveObject(stArray* arr, Ref* object) {
    int64_t index = stArrayGetIndexOfObject(arr, object);
    if (index != -1) stArrayFastRemoveObjectAtIndex(arr, index);
}

void stArrayRemoveObject(stArray* arr, Ref* object, bool releaseObject) {
    // Takes out the first occurrence only; later duplicates stay, and an absent object is ignored
    // without a log line.
    int64_t index = stArrayGetIndexOfObject(arr, object);
    if (index != -1) stArrayRemoveObjectAtIndex(arr, index, releaseObject);
}

void stArrayRemoveArray(stArray* arr, stArray* minusArr) {
    if (!minusArr) return;
    for (int64_t i = 0; i < minusArr->count; ++i) stArrayRemoveObject(arr, minusArr->items[i], true);
}

stCArray* stCArrayNew(int64_t capacity) {
    if (capacity <= 0) capacity = 7;
    auto* arr = static_cast<stCArray*>(std::malloc(sizeof(stCArray)));
    if (!arr) std::abort();
    arr->count = 0;
    arr->capacity = capacity;
    arr->items = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (!arr->items) std::abort();
    return arr;
}

// The pointer comes by value, so the caller's copy isn't cleared and must not be used afterwards.
// The stored values themselves aren't freed.
void stCArrayFree(stCArray* arr) {
    if (!arr) return;
    arr->count = 0;
    std::free(arr->items);
    std::free(arr);
}

void stCArrayInsertValueAtIndex(stCArray* arr, void* value, int64_t index) {
    if (!allowed(index >= 0 && index <= arr->count, "stCArrayInsertValueAtIndex",
                 "index out of range"))
        return;
    // One doubling is enough because count stays below capacity after each insertion. At capacity
    // 4, the fourth insertion sees 3 + 1 >= 4 and grows to 8.
    if (arr->count + 1 >= arr->capacity) {  // keep one slot free after every insertion
        arr->capacity *= 2;
        arr->items = reallocateSlots(arr->items, arr->capacity);
    }
    std::memmove(arr->items + index + 1, arr->items + index,
                 static_cast<size_t>(arr->count - index) * sizeof(void*));
    ++arr->count;
    arr->items[index] = value;
}

void stCArrayRemoveValueAtIndex(stCArray* arr, int64_t index) {
    if (!allowed(index >= 0 && index < arr->count, "stCArrayRemoveValueAtIndex",
                 "index out of range"))
        return;
    // Lowered first, so the move below covers just the values after the removed one; for the last
    // value it moves zero bytes.
    --arr->count;
    std::memmove(arr->items + index, arr->items + index + 1,
                 static_cast<size_t>(arr->count - index) * sizeof(void*));
}

}  // namespace stage
