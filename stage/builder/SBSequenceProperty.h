#pragma once

#include "stage/builder/SBKeyframe.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Vector.h"

#include <string>

namespace builder {

// The keyframes of one property of one node in one timeline, in file order.
class SBSequenceProperty : public stage::Ref {
public:
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    stage::Vector<SBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    int _type = 0;
    stage::Vector<SBKeyframe*> _keyframes;
};

}  // namespace builder
