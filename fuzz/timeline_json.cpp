// Any bytes as the action section of a node file, through the timeline cache, then played
// on a small tree.
#include "TimelineFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!stage::fuzz::uiContextReady()) std::abort();
    const std::string text = "{\"action\":" + std::string(reinterpret_cast<const char*>(data), size) + "}";
    if (stage::fuzz::namesSystemFiles(text)) return 0;
    auto* cache = editor::timeline::ActionTimelineCache::getInstance();
    stage::fuzz::stepTimelineFuzzAction(cache->loadAnimationActionWithContent("fuzz.json", text));
    stage::fuzz::releaseTimelineFuzzState();
    return 0;
}
