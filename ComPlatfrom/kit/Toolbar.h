#pragma once
// A bar of titled items laid out left to right; a flexible item takes the space left over.
#include "ComPlatfrom/kit/View.h"

#include <vector>

namespace stage::account {

struct ToolbarItem {
    std::string title;
    bool flexible = false;
    std::function<void()> action;
};

class Toolbar : public View {
public:
    static std::shared_ptr<Toolbar> create(const Rect& frame);
    const std::vector<ToolbarItem>& items() const { return items_; }
    void setItems(std::vector<ToolbarItem> items);
    // What a tap on item `index` does.
    void tapItem(size_t index);

private:
    explicit Toolbar(const Rect& frame) : View(frame) {}
    std::vector<ToolbarItem> items_;
};

}  // namespace stage::account
