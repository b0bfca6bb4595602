/*
 * Makes autoreleased table cells, giving null on failure.
 */
#include "stage/extension/TableViewCell.h"

#include <new>

namespace stage::extension {

TableViewCell* TableViewCell::create() {
    auto* cell = new (std::nothrow) TableViewCell();
    if (cell && cell->init()) {
        cell->autorelease();
        return cell;
    }
    // Also reached when allocation gave null, which delete ignores.
    delete cell;
    return nullptr;
}

}  // namespace stage::extension
