#include "stage/actions/SplitCols.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

using namespace grideffect;

SplitCols* SplitCols::create(float duration, unsigned int columns) {
    auto* action = new (std::nothrow) SplitCols();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, columns));
}

bool SplitCols::initWithDuration(float duration, unsigned int columns) {
    _columns = columns;
    return GridAction::initWithDuration(duration, Size(static_cast<float>(columns), 1));
}

SplitCols* SplitCols::clone() const { return create(_duration, _columns); }

void SplitCols::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitCols::update(float t) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    for (int i = 0; static_cast<float>(i) < _gridSize.width; ++i) {
        const Vec2 pos(static_cast<float>(i), 0);
        Quad3 quad = grid->getOriginalTile(pos);
        const float direction = i % 2 == 0 ? -1.0f : 1.0f;
        const float shift = direction * _winSize.height * t;
        for (Vec3* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) corner->y += shift;
        grid->setTile(pos, quad);
    }
}

}  // namespace stage
