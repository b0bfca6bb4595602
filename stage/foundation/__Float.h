#pragma once

#include "stage/foundation/Clonable.h"
#include "stage/foundation/DataVisitor.h"
#include "stage/foundation/Ref.h"

namespace stage {

// Reference-counted box for one float. Scripts test for the type; the engine itself
// never makes one.
class __Float : public Ref, public Clonable {
public:
    explicit __Float(float v) : value(v) {}

    // A new autoreleased box.
    static __Float* create(float v) {
        auto* box = new __Float(v);
        box->autorelease();
        return box;
    }

    float getValue() const { return value; }

    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __Float* clone() const override { return create(value); }

    float value;
};

}  // namespace stage
