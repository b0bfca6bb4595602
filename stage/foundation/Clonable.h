#pragma once

namespace stage {

// Objects that copy themselves. The legacy containers, the boxed values and actions
// take it as their second base, after Ref.
class Clonable {
public:
    // A new object (autoreleased where it is a Ref).
    virtual Clonable* clone() const = 0;
    virtual ~Clonable() = default;
};

}  // namespace stage
