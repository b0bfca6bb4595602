#pragma once

#include <cstdint>

namespace stage {

class Ref;

// Plain growable array of retained objects, kept in C heap memory. Indices are signed
// 64-bit; -1 stands for an object that is not there. Grows only by doubling.
struct _stArray {
    int64_t count;
    int64_t capacity;  // never below 1
    Ref** items;       // slots 0 .. count - 1 each hold one reference
};
using stArray = _stArray;

// Plain growable array of pointer-sized values, stored unchanged (nothing retained).
struct _stCArray {
    int64_t count;
    int64_t capacity;
    void** items;
};
using stCArray = _stCArray;

// A requested capacity of 0 becomes 7; slots are zero-filled.
stArray* stArrayNew(int64_t capacity);
// Releases every element, frees the array and sets the pointer to null; null is left alone.
void stArrayFree(stArray*& arr);
// Releases the elements from the last to the first; the capacity stays.
void stArrayRemoveAllObjects(stArray* arr);
void stArrayDoubleCapacity(stArray* arr);
void stArrayEnsureExtraCapacity(stArray* arr, int64_t extra);
// Capacity down to count (1 when empty).
void stArrayShrink(stArray* arr);
int64_t stArrayGetIndexOfObject(stArray* arr, Ref* object);
bool stArrayContainsObject(stArray* arr, Ref* object);
// Retains and appends; never grows, so the caller makes room first.
void stArrayAppendObject(stArray* arr, Ref* object);
void stArrayAppendObjectWithResize(stArray* arr, Ref* object);
// Retains and appends every element of plusArr; never grows.
void stArrayAppendArray(stArray* arr, stArray* plusArr);
void stArrayAppendArrayWithResize(stArray* arr, stArray* plusArr);
// 0 <= index <= count.
void stArrayInsertObjectAtIndex(stArray* arr, Ref* object, int64_t index);
void stArraySwapObjectsAtIndexes(stArray* arr, int64_t index1, int64_t index2);
void stArrayRemoveObjectAtIndex(stArray* arr, int64_t index, bool releaseObject = true);
// Moves the last element into the freed slot: constant time, order changes.
void stArrayFastRemoveObjectAtIndex(stArray* arr, int64_t index);
void stArrayFastRemoveObject(stArray* arr, Ref* object);
void stArrayRemoveObject(stArray* arr, Ref* object, bool releaseObject = true);
// Removes one occurrence per element of minusArr.
void stArrayRemoveArray(stArray* arr, stArray* minusArr);

// A requested capacity of 0 becomes 7; slots are not initialised.
stCArray* stCArrayNew(int64_t capacity);
void stCArrayFree(stCArray* arr);
// Doubles first when count + 1 equals capacity, so a slot stays free. 0 <= index <= count.
void stCArrayInsertValueAtIndex(stCArray* arr, void* value, int64_t index);
void stCArrayRemoveValueAtIndex(stCArray* arr, int64_t index);

}  // namespace stage
