#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/DataVisitor.h"
#include "stage/foundation/Ref.h"

namespace stage {

// Reference-counted box for one double, kept for scripts and older code.
class __Double : public Ref, public Clonable {
public:
    explicit __Double(double v) : value(v) {}

    // A new autoreleased box.
    static __Double* create(double v) {
        auto* box = new __Double(v);
        box->autorelease();
        return box;
    }

    double getValue() const { return value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Double* clone() const override { return create(value); }

    double value;
};

}  // namespace stage
