#pragma once

#include "stage/foundation/math/Mat4.h"

#include <cstddef>
#include <cstdint>

namespace stage {

class Renderer;
class TextFieldTTF;

// Watches one text field and may veto what happens to it. A true answer from any of the
// on... questions means "do not": the field stays as it is. The four questions default to
// false (allow); onVisit defaults to false (the field draws itself).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;

    virtual bool onTextFieldAttachWithIME(TextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    virtual bool onTextFieldDetachWithIME(TextFieldTTF* sender) {
        (void)sender;
        return false;
    }
    // `text` is `length` bytes of UTF-8, not terminated; a line feed arrives alone as "\n"
    // with length 1, and refusing it keeps the field attached.
    virtual bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, size_t length) {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    // `text` points at the bytes of the last character (inside the field's text), `length`
    // their count.
    virtual bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* text, size_t length) {
        (void)sender;
        (void)text;
        (void)length;
        return false;
    }
    // True when the delegate drew the field itself: the label is then not visited.
    virtual bool onVisit(TextFieldTTF* sender, Renderer* renderer, const Mat4& transform, uint32_t flags) {
        (void)sender;
        (void)renderer;
        (void)transform;
        (void)flags;
        return false;
    }
};

}  // namespace stage
