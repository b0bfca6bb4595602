#pragma once

#include "stage/foundation/IMEDelegate.h"

#include <cstddef>
#include <memory>

namespace stage {

// Routes keyboard text from the platform view to the one attached IMEDelegate and keyboard
// notices to every delegate. Process-wide; main thread only. It does not own delegates.
class IMEDispatcher {
public:
    static IMEDispatcher* sharedDispatcher();

    // Text and backspace reach the attached delegate only.
    void dispatchInsertText(const char* text, size_t length);
    void dispatchDeleteBackward();

    // Every delegate, most recently registered first, attached or not.
    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    // Inserts at the front; nothing for null or a delegate already known.
    void addDelegate(IMEDelegate* delegate);
    // The attached delegate is dropped silently when it is the one removed.
    void removeDelegate(IMEDelegate* delegate);
    // The currently attached delegate must agree to detach first, then the new one to attach.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    bool detachDelegateWithIME(IMEDelegate* delegate);

    ~IMEDispatcher();

private:
    IMEDispatcher();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace stage
