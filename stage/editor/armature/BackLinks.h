#pragma once

#include <algorithm>
#include <vector>

namespace editor {

// The objects that point at an owner without holding a reference to it (a script's tween
// or display manager of a bone, an animation of an armature, a tween's animation). The
// owner clears their pointers when it goes, so none is left dangling.
template <class Holder>
class BackLinks {
public:
    void add(Holder* holder) { holders.push_back(holder); }
    void remove(Holder* holder) {
        auto found = std::find(holders.begin(), holders.end(), holder);
        if (found != holders.end()) holders.erase(found);
    }
    // Calls visit(holder) for each holder, first to last; visit must not add or remove any.
    template <class Visit>
    void forEach(Visit visit) const {
        for (Holder* holder : holders) visit(holder);
    }
    // Calls forget(holder) for each holder, last first; forget may remove others.
    template <class Forget>
    void forgetAll(Forget forget) {
        while (!holders.empty()) {
            Holder* holder = holders.back();
            holders.pop_back();
            forget(holder);
        }
    }

private:
    std::vector<Holder*> holders;
};

}  // namespace editor
