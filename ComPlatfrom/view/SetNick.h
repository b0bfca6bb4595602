#pragma once
// The logged-in player's nickname change: one field starting with the saved head
// account's nickname, limited by display width; on success the head takes the new name.
#include "ComPlatfrom/view/FormScreen.h"

#include <memory>
#include <string>

namespace stage::account {

class SetNickDelegate {
public:
    virtual ~SetNickDelegate() = default;
    // False: the nickname was changed; true: nothing changed (the player went back).
    virtual void cancleSetNick(bool unchanged) = 0;
};

class SetNick : public FormScreen {
public:
    static constexpr int64_t kChangeNickType = 11;

    static std::shared_ptr<SetNick> create();
    // Held weakly: the opener holds this screen in its view tree.
    void setDelegate(const std::shared_ptr<SetNickDelegate>& delegate) { delegate_ = delegate; }

    void clickconfirmButton();
    void textFieldDidChange(TextField& field);

protected:
    bool answersType(int64_t type) const override { return type == kChangeNickType; }
    std::string failureText(int64_t) const override { return "修改昵称失败"; }
    void replySucceeded(int64_t type, const BridgeValue& reply) override;
    bool reportBack() override;
    bool changeAllowed(TextField& field, TextRange range, const std::string& replacement) override;

private:
    explicit SetNick(const Rect& frame) : FormScreen(frame) {}
    void build();
    std::weak_ptr<SetNickDelegate> delegate_;
    bool mShouldEidt = false;
};

}  // namespace stage::account
