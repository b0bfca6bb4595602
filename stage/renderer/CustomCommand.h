#pragma once

#include "stage/renderer/RenderCommand.h"

#include <functional>

namespace stage {

// A draw function run at the command's place in the order.
class CustomCommand : public RenderCommand {
public:
    CustomCommand() { _type = Type::CUSTOM_COMMAND; }

    void init(float globalOrder) { _globalOrder = globalOrder; }
    // Calls func when it is set.
    void execute() const {
        if (func) func();
    }

    std::function<void()> func;
};

}  // namespace stage
