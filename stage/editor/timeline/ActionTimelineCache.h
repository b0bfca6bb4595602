#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include <rapidjson/document.h>

#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/foundation/Map.h"

namespace editor::timeline {

// Reads the "action" section of node files into action timelines, keeps one per file
// name and hands out clones. Main thread only.
class ActionTimelineCache {
public:
    static ActionTimelineCache* getInstance();
    static void destroyInstance();
    // The singleton when it exists; never makes one.
    static ActionTimelineCache* existingInstance();
    // The singleton when address is its (a script's value of it may outlive it); else null.
    static ActionTimelineCache* fromLiveAddress(const void* address);

    void init();
    void purge();
    void removeAction(const std::string& fileName);

    // A new clone (autoreleased) of the file's action; the file is read when not cached.
    ActionTimeline* createAction(const std::string& fileName);
    ActionTimeline* loadAnimationActionWithFile(const std::string& fileName);
    // The cached action itself; a known name is not parsed again.
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content) {
        return loadAnimationActionWithContent(fileName, content, true);
    }
    // The same; text that does not parse is logged only when asked (the node reader has
    // logged it already).
    ActionTimeline* loadAnimationActionWithContent(const std::string& fileName, const std::string& content,
                                                   bool reportParseError);
    // Null for a timeline without a known "frameType". Keyframes are ordered by frame.
    Timeline* loadTimeline(const rapidjson::Value& json);

private:
    ActionTimelineCache() = default;

    using FrameReader = std::function<Frame*(const rapidjson::Value&)>;
    std::unordered_map<std::string, FrameReader> _frameReaders;
    stage::Map<std::string, ActionTimeline*> _animationActions;
};

}  // namespace editor::timeline
