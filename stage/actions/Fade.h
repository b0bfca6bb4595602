#pragma once

#include "stage/actions/ActionInterval.h"
#include "stage/actions/ActionSupport.h"

#include <cstdint>

namespace stage {

// Fades the target's opacity to a value (0 to 255).
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    ~FadeTo() override;

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    // Null: an absolute change has no reverse.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;

    // The start of a linked fade: heads for the linked fade's start opacity, or for
    // `unlinked` without a link.
    void startLinked(Node* target, uint8_t unlinked);
    // Retains the link: it is read at every start, and a destroyed fade must never be.
    void setLink(FadeTo* link) { setRetained(_reverseAction, link); }

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;
    FadeTo* _reverseAction = nullptr;  // FadeIn and FadeOut only: the fade this one reverses
};

// Fades the target in: to 255, or, when made as the reverse of a FadeOut, back to the
// opacity that FadeOut started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    // The fade whose start opacity this one heads for (retained; null for none).
    void setReverseAction(FadeTo* action) { setLink(action); }

    FadeIn* clone() const override;
    // A FadeOut of the same duration linked to this one.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;
};

// Fades the target out: to 0, or, when made as the reverse of a FadeIn, back to the
// opacity that FadeIn started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    // The fade whose start opacity this one heads for (retained; null for none).
    void setReverseAction(FadeTo* action) { setLink(action); }

    FadeOut* clone() const override;
    // A FadeIn of the same duration linked to this one.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;
};

}  // namespace stage
