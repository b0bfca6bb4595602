// Any bytes as a node file, through the node reader; the file's animation is then played
// on the tree it built.
#include "TimelineFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::uiContextReady()) std::abort();
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (stage::fuzz::namesSystemFiles(text)) return 0;
    stage::Node* root = editor::timeline::NodeReader::getInstance()->loadNodeWithContent(text);
    auto* cache = editor::timeline::ActionTimelineCache::getInstance();
    editor::timeline::ActionTimeline* action = cache->loadAnimationActionWithContent("fuzz.json", text);
    if (root != nullptr && action != nullptr) {
        editor::timeline::ActionTimeline* copy = action->clone();
        copy->startWithTarget(root);
        copy->gotoFrameAndPlay(0);
        for (int i = 0; i < 30; ++i) copy->step(1.0f / 60);
    }
    stage::fuzz::releaseTimelineFuzzState();
    return 0;
}
