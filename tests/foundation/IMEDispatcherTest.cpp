/*
 * Checks how the shared IMEDispatcher sends text to the one attached delegate and keyboard notices
 * to the registered ones, and how attachment passes between delegates. Receivers log the handshake
 * and the notices in a journal owned by the test, so the order of calls can be compared exactly.
 * The dispatcher outlives each test, so a test must end with nothing attached, whether by
 * detaching, removing or destroying the holder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/foundation/IMEDispatcher.h"

namespace stage {
namespace {

// A delegate that records every call it receives into a shared journal.
class Receiver : public IMEDelegate {
public:
    Receiver(std::string name, std::vector<std::string>& journal, bool canAttach = true, bool canDetach = true)
        : name_(std::move(name)), journal_(journal), canAttach_(canAttach), canDetach_(canDetach) {}

    // Text and backspaces are kept out of the journal, so its entries cover just the handshake and
    // the keyboard notices.
    std::string text;
    int backspaces = 0;

protected:
    bool canAttachWithIME() override {
        journal_.push_back(name_ + ".canAttach");
        return canAttach_;
    }
    void didAttachWithIME() override { journal_.push_back(name_ + ".didAttach"); }
    bool canDetachWithIME() override {
        journal_.push_back(name_ + ".canDetach");
        return canDetach_;
    }
    void didDetachWithIME() override { journal_.push_back(name_ + ".didDetach"); }
    // Appends exactly length bytes and does not look for a terminator, since the count may end in
    // the middle of the text.
    void insertText(const char* t, size_t length) override { text.append(t, length); }
    void deleteBackward() override { ++backspaces; }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { journal_.push_back(name_ + ".willShow"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { journal_.push_back(name_ + ".didHide"); }

private:
    std::string name_;
    // Held by reference, so the journal must outlive the receiver. The tests declare it first for
    // that reason: locals are destroyed in reverse order.
    std::vector<std::string>& journal_;
    bool canAttach_;
    bool canDetach_;
};

using Journal = std::vector<std::string>;

TEST(IMEDispatcherTest, RefusingDelegateNeverReceivesText) {
    Journal journal;
    Receiver shy("shy", journal, false);
    EXPECT_FALSE(shy.attachWithIME());
    IMEDispatcher::sharedDispatcher()->dispatchInsertText("abc", 3);
    EXPECT_EQ(shy.text, "");
    // A refusal ends the handshake at the question, with no didAttach call.
    EXPECT_EQ(journal, Journal({"shy.canAttach"}));
}

TEST(IMEDispatcherTest, TextAndBackspaceReachOnlyTheAttachedDelegate) {
    Journal journal;
    Receiver a("a", journal), b("b", journal);
    ASSERT_TRUE(a.attachWithIME());
    auto* d = IMEDispatcher::sharedDispatcher();
    // The bytes are h, C3 and A9, so a count of 3 keeps the two-byte character whole and drops
    // "llo".
    d->dispatchInsertText("h\xC3\xA9llo", 3);  // a byte count, not a character count
    d->dispatchInsertText("x", 0);
    // Null text must be stopped before insertText(), where appending four bytes from a null
    // pointer would be undefined behaviour.
    d->dispatchInsertText(nullptr, 4);
    d->dispatchDeleteBackward();
    EXPECT_EQ(a.text, "h\xC3\xA9");
    EXPECT_EQ(a.backspaces, 1);
    EXPECT_EQ(b.text, "");
    EXPECT_EQ(b.backspaces, 0);
    EXPECT_TRUE(a.detachWithIME());
    // The second detach fails because a no longer holds the keyboard.
    EXPECT_FALSE(a.detachWithIME());
}

TEST(IMEDispatcherTest, HolderThatRefusesToDetachKeepsTheKeyboard) {
    Journal journal;
    Receiver a("a", journal, true, false), b("b", journal);
    ASSERT_TRUE(a.attachWithIME());
    // Drops the entries from a's own attachment, so the comparison below covers just the attempt
    // by b.
    journal.clear();
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_EQ(journal, Journal({"a.canDetach"}));  // b is not even asked
    IMEDispatcher::sharedDispatcher()->dispatchInsertText("k", 1);
    EXPECT_EQ(a.text, "k");
    // An ordinary detach would be refused by a, whereas removal does not depend on its consent.
    IMEDispatcher::sharedDispatcher()->removeDelegate(&a);  // leaves nothing attached
}

TEST(IMEDispatcherTest, SwitchingDetachesTheOldBeforeAttachingTheNew) {
    Journal journal;
    Receiver a("a", journal), b("b", journal);
    ASSERT_TRUE(a.attachWithIME());
    journal.clear();
    EXPECT_TRUE(b.attachWithIME());
    // Both questions are asked before either side is told of a change, so a refusal at either one
    // comes while a is still attached.
    EXPECT_EQ(journal, Journal({"a.canDetach", "b.canAttach", "a.didDetach", "b.didAttach"}));
    b.detachWithIME();
}

TEST(IMEDispatcherTest, DestroyingTheAttachedDelegateDropsLaterText) {
    Journal journal;
    Receiver other("other", journal);
    {
        Receiver a("a", journal);
        // The scope ends without a detach, so destruction itself has to unregister a. Otherwise
        // the dispatcher would send the next text to a dead object.
        ASSERT_TRUE(a.attachWithIME());
    }
    IMEDispatcher::sharedDispatcher()->dispatchInsertText("z", 1);
    EXPECT_EQ(other.text, "");
    journal.clear();
    EXPECT_TRUE(other.attachWithIME());  // no one is attached any more
    // There is no canDetach entry, as no holder was left to ask.
    EXPECT_EQ(journal, Journal({"other.canAttach", "other.didAttach"}));
    other.detachWithIME();
}

TEST(IMEDispatcherTest, KeyboardNoticesReachEveryDelegateNewestFirst) {
    Journal journal;
    Receiver first("first", journal), second("second", journal);
    // Just one of the two is attached, yet both get the notices: these depend on registration, not
    // attachment. The receiver built last is told first, and one notice reaches both before the
    // next is sent.
    ASSERT_TRUE(first.attachWithIME());
    journal.clear();
    IMEKeyboardNotificationInfo info;
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardWillShow(info);
    IMEDispatcher::sharedDispatcher()->dispatchKeyboardDidHide(info);
    EXPECT_EQ(journal, Journal({"second.willShow", "first.willShow", "second.didHide", "first.didHide"}));
    first.detachWithIME();
}

TEST(IMEDispatcherTest, UnknownAndNullDelegatesAreRefused) {
    Journal journal;
    Receiver a("a", journal);
    auto* d = IMEDispatcher::sharedDispatcher();
    EXPECT_FALSE(d->attachDelegateWithIME(nullptr));
    // Construction registers a delegate, so a has to be removed to become unknown. Attaching then
    // fails even though its canAttachWithIME() would agree.
    d->removeDelegate(&a);
    EXPECT_FALSE(a.attachWithIME());
    d->addDelegate(&a);
    d->addDelegate(&a);  // no duplicate: one removal forgets it
    d->removeDelegate(&a);
    EXPECT_FALSE(a.attachWithIME());
    // Registering again is enough to make attaching work; the earlier removals leave no lasting
    // mark.
    d->addDelegate(&a);
    EXPECT_TRUE(a.attachWithIME());
    a.detachWithIME();
}

}  // namespace
}  // namespace stage
