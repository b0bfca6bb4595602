/*
 * Creates autoreleased sprite display records and copies them, taking the skin placement only from
 * another sprite display.
 */
#include "stage/editor/armature/SpriteDisplayData.h"

namespace editor {

SpriteDisplayData* SpriteDisplayData::create() {
    auto* data = new SpriteDisplayData();
    data->autorelease();
    return data;
}

void SpriteDisplayData::copy(DisplayData* other) {
    DisplayData::copy(other);
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(other)) skin.copy(&sprite->skin);
}

}  // namespace editor
