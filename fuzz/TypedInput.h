#pragma once

// Feeds fuzz bytes to a text input as the keyboard would: data[start..] cut into typed
// chunks at each 0x7F, which stands for one backspace; `check(field)` runs after each step.
#include <cstddef>
#include <cstdint>

template <class Field, class Check>
void typeChunks(Field* field, const uint8_t* data, size_t size, size_t start, Check check) {
    for (size_t i = start; i <= size; ++i) {
        if (i < size && data[i] != 0x7F) continue;
        field->insertText(reinterpret_cast<const char*>(data) + start, i - start);
        check(field);
        if (i < size) {
            field->deleteBackward();
            check(field);
        }
        start = i + 1;
    }
}
