#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/DataVisitor.h"
#include "stage/foundation/Ref.h"

namespace stage {

// Reference-counted box for one int, kept for scripts and older code.
class __Integer : public Ref, public Clonable {
public:
    explicit __Integer(int v) : value(v) {}

    // A new autoreleased box.
    static __Integer* create(int v) {
        auto* box = new __Integer(v);
        box->autorelease();
        return box;
    }

    int getValue() const { return value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Integer* clone() const override { return create(value); }

    int value;
};

}  // namespace stage
