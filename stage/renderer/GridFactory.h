#pragma once

// The create functions every grid kind shares: construct, initialise, autorelease.

#include <new>

namespace stage {

template <class Grid, class... Args>
Grid* makeGrid(const Args&... args) {
    auto* grid = new (std::nothrow) Grid();
    if (grid && grid->initWithSize(args...)) {
        grid->autorelease();
        return grid;
    }
    delete grid;
    return nullptr;
}

}  // namespace stage
