#pragma once

#include "stage/foundation/Ref.h"

#include <string>
#include <utility>
#include <vector>

namespace stage::test {

// A reference-counted object that records its own destruction by name.
class Item : public Ref {
public:
    Item(std::string name, std::vector<std::string>* destroyed) : name(std::move(name)), _destroyed(destroyed) {}
    ~Item() override { _destroyed->push_back(name); }
    std::string name;

private:
    std::vector<std::string>* _destroyed;
};

}  // namespace stage::test
