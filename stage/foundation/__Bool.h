#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/DataVisitor.h"
#include "stage/foundation/Ref.h"

namespace stage {

// Reference-counted box for one bool, kept for scripts and older code.
class __Bool : public Ref, public Clonable {
public:
    explicit __Bool(bool v) : value(v) {}

    // A new autoreleased box.
    static __Bool* create(bool v) {
        auto* box = new __Bool(v);
        box->autorelease();
        return box;
    }

    bool getValue() const { return value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Bool* clone() const override { return create(value); }

    bool value;
};

}  // namespace stage
