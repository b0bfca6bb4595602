/*
 * Keeps the registry of keyboard delegates and decides which one receives typed text. Delegates
 * enter and leave it through their own constructor and destructor, and their attach and detach
 * calls forward to the one dispatcher. Text and backspace go to the attached delegate alone, while
 * keyboard notices walk the whole registry. Attaching accepts registered delegates only, and
 * removal clears the attached pointer when it names the one leaving.
 */
#include "stage/foundation/IMEDispatcher.h"

#include "stage/foundation/Types.h"

#include <algorithm>
#include <list>

namespace stage {

struct IMEDispatcher::Impl {
    std::list<IMEDelegate*> delegates;
    IMEDelegate* attached = nullptr;

    std::list<IMEDelegate*>::iterator find(IMEDelegate* delegate) {
        return std::find(delegates.begin(), delegates.end(), delegate);
    }
};

IMEDelegate::IMEDelegate() {
    // The derived part is not built yet, so addDelegate() must only store the pointer and call no
    // virtual method.
    IMEDispatcher::sharedDispatcher()->addDelegate(this);
}

IMEDelegate::~IMEDelegate() {
    IMEDispatcher::sharedDispatcher()->removeDelegate(this);
}

bool IMEDelegate::attachWithIME() {
    return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this);
}

bool IMEDelegate::detachWithIME() {
    return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this);
}

const std::string& IMEDelegate::getContentText() {
    // The result is a reference, so it must name an object that outlives the call, not a
    // temporary.
    return STD_STRING_EMPTY;
}

IMEDispatcher::IMEDispatcher() : _impl(new Impl) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
IMEDispatcher::~IMEDispatcher() = default;

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // Delegates may outlive static destruction order (static text fields), so the
    // dispatcher is never destroyed before them: it lives until the process ends.
    static IMEDispatcher* instance = new IMEDispatcher;
    return instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (!delegate || _impl->find(delegate) != _impl->delegates.end()) return;
    _impl->delegates.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (!delegate) return;
    auto it = _impl->find(delegate);
    if (it == _impl->delegates.end()) return;
    // No didDetachWithIME() call: removal also runs from the base destructor, when the derived
    // part is already gone.
    if (_impl->attached == delegate) _impl->attached = nullptr;
    _impl->delegates.erase(it);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (!delegate || _impl->find(delegate) == _impl->delegates.end()) return false;
    IMEDelegate* old = _impl->attached;
    if (old) {
        // The holder is asked first: one that refuses keeps the keyboard.
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME()) return false;
        // Cleared before the callback, so that a detach call made inside didDetachWithIME() finds
        // no holder and returns false.
        _impl->attached = nullptr;
        old->didDetachWithIME();
        _impl->attached = delegate;
        delegate->didAttachWithIME();
        return true;
    }
    if (!delegate->canAttachWithIME()) return false;
    _impl->attached = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    // Only the holder can detach; for another delegate this returns false and runs no callback.
    if (!delegate || _impl->attached != delegate) return false;
    if (!delegate->canDetachWithIME()) return false;
    _impl->attached = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
    if (!text || length == 0 || !_impl->attached) return;
    _impl->attached->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (_impl->attached) _impl->attached->deleteBackward();
}

namespace {

// A delegate may remove itself (or others) from its notice handler; walk a copy and skip
// the ones that left meanwhile.
template <typename Fn>
void forEachDelegate(std::list<IMEDelegate*>& delegates, Fn fn) {
    std::list<IMEDelegate*> snapshot = delegates;
    for (IMEDelegate* d : snapshot) {
        // Compares pointer values only, since d may already be destroyed. With A, B and C in the
        // list, if A's handler destroys B, B is skipped and C still gets the notice. A delegate
        // added meanwhile is not in the copy and waits for the next one.
        if (std::find(delegates.begin(), delegates.end(), d) != delegates.end()) fn(d);
    }
}

}  // namespace

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    forEachDelegate(_impl->delegates, [&](IMEDelegate* d) { d->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    forEachDelegate(_impl->delegates, [&](IMEDelegate* d) { d->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    forEachDelegate(_impl->delegates, [&](IMEDelegate* d) { d->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    forEachDelegate(_impl->delegates, [&](IMEDelegate* d) { d->keyboardDidHide(info); });
}

}  // namespace stage
