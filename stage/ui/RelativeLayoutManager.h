#pragma once

#include "stage/foundation/Vector.h"
#include "stage/ui/LayoutManager.h"

#include <string>
#include <unordered_map>

namespace stage::ui {

class RelativeLayoutParameter;
class Widget;

// Places each child with a relative parameter against the container's edges or against
// a sibling named by relative name. Runs as many passes as there are widget children,
// so a chain of references resolves in any child order; widgets in a cycle of references
// are never placed and keep their positions.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    ~RelativeLayoutManager() override = default;

    void doLayout(LayoutProtocol* layout) override;

private:
    Vector<Widget*> getAllWidgets(LayoutProtocol* layout);
    // The widget child whose relative name is `widget`'s relative-to name, or null.
    Widget* getRelativeWidget(Widget* widget);
    // false while the sibling the current widget needs is not placed yet.
    bool caculateFinalPositionWithRelativeWidget(LayoutProtocol* layout);
    void caculateFinalPositionWithRelativeAlign();

    ssize_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    std::unordered_map<std::string, Widget*> _widgetsByRelativeName;  // for this pass, not retained
    Widget* _widget = nullptr;
    float _finalPositionX = 0;
    float _finalPositionY = 0;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

}  // namespace stage::ui
