#pragma once

#include <string>
#include <vector>

#include "stage/editor/armature/MovementData.h"
#include "stage/foundation/Map.h"
#include "stage/foundation/Ref.h"

namespace editor {

// All movements of one armature.
class AnimationData : public stage::Ref {
public:
    static AnimationData* create();

    AnimationData() = default;
    ~AnimationData() override = default;

    // Stores the movement under its name (replacing one of that name) and appends the
    // name to movementOrder, also when it replaced one.
    void addMovement(MovementData* movementData);
    // The movement, or null.
    MovementData* getMovement(const std::string& movementName);
    // The movements stored (a replaced one counts once).
    ssize_t getMovementCount() const { return movements.size(); }

    std::string name;
    stage::Map<std::string, MovementData*> movements;
    std::vector<std::string> movementOrder;
};

}  // namespace editor
