#pragma once

#include "stage/foundation/math/Geometry.h"

#include <cstddef>
#include <string>

namespace stage {

// The keyboard's frames around one show or hide animation, in the GL view's design
// coordinates.
struct IMEKeyboardNotificationInfo {
    Rect begin;
    Rect end;
    float duration = 0;  // seconds
};

// A receiver of keyboard text. Every live delegate is registered with the IMEDispatcher
// (construction adds it, destruction removes it); text goes only to the attached one,
// keyboard notices to all of them.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    // Asks the dispatcher to make this the receiver of typed text.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    // Whether this delegate agrees to become (or stop being) the receiver.
    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    // `text` is UTF-8, `length` bytes, not terminated.
    virtual void insertText(const char* text, size_t length) {
        (void)text;
        (void)length;
    }
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }
};

}  // namespace stage
