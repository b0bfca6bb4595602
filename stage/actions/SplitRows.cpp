#include "stage/actions/SplitRows.h"

#include "stage/actions/ActionSupport.h"
#include "stage/actions/GridEffectSupport.h"
#include "stage/scene/Director.h"

#include <new>

namespace stage {

using namespace grideffect;

SplitRows* SplitRows::create(float duration, unsigned int rows) {
    auto* action = new (std::nothrow) SplitRows();
    return autoreleaseOrDelete(action, action && action->initWithDuration(duration, rows));
}

bool SplitRows::initWithDuration(float duration, unsigned int rows) {
    _rows = rows;
    return GridAction::initWithDuration(duration, Size(1, static_cast<float>(rows)));
}

SplitRows* SplitRows::clone() const { return create(_duration, _rows); }

void SplitRows::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);
    _winSize = Director::getInstance()->getWinSizeInPixels();
}

void SplitRows::update(float t) {
    TiledGrid3D* grid = tileGrid();
    if (grid == nullptr) return;
    for (int j = 0; static_cast<float>(j) < _gridSize.height; ++j) {
        const Vec2 pos(0, static_cast<float>(j));
        Quad3 quad = grid->getOriginalTile(pos);
        const float direction = j % 2 == 0 ? -1.0f : 1.0f;
        const float shift = direction * _winSize.width * t;
        for (Vec3* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) corner->x += shift;
        grid->setTile(pos, quad);
    }
}

}  // namespace stage
