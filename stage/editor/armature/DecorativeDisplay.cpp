#include "stage/editor/armature/DecorativeDisplay.h"

namespace editor {

namespace {
// Retains the new object before releasing the old one, so handing in the held one is safe.
template <typename T>
void replaceRetained(T*& slot, T* next) {
    if (next != nullptr) next->retain();
    if (slot != nullptr) slot->release();
    slot = next;
}
}  // namespace

DecorativeDisplay* DecorativeDisplay::create() {
    auto* entry = new DecorativeDisplay();
    entry->init();
    entry->autorelease();
    return entry;
}

DecorativeDisplay::~DecorativeDisplay() {
    replaceRetained<stage::Node>(display, nullptr);
    replaceRetained<DisplayData>(displayData, nullptr);
    replaceRetained<ColliderDetector>(colliderDetector, nullptr);
}

void DecorativeDisplay::setDisplay(stage::Node* node) { replaceRetained(display, node); }
void DecorativeDisplay::setDisplayData(DisplayData* data) { replaceRetained(displayData, data); }
void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) { replaceRetained(colliderDetector, detector); }

}  // namespace editor
