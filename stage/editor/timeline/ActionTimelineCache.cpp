/*
 * Turns the "action" section of a node file's JSON into an ActionTimeline, keeps it under the file
 * name and gives out clones. init fills a table from frame type to reader function; loadTimeline
 * picks one reader by the timeline's "frameType", lets it make each keyframe and then sets the
 * fields common to all types. createAction asks the cache, loads on a miss and clones, while the
 * load methods return the cached object itself. Play state and node bindings belong in a clone,
 * because the cached action is the pattern for all later ones.
 */
#include "stage/editor/timeline/ActionTimelineCache.h"

#include "stage/editor/data/DictionaryHelper.h"
#include "stage/editor/timeline/NodeReader.h"
#include "stage/editor/timeline/TimelineJson.h"
#include "stage/platform/FileUtils.h"
#include "stage/scene/SpriteFrameCache.h"

namespace editor::timeline {

namespace {

// Made by getInstance and deleted by destroyInstance; while it is null, existingInstance and
// fromLiveAddress return null.
ActionTimelineCache* timelineCacheInstance = nullptr;

DictionaryHelper* timelineDict() { return DictionaryHelper::getInstance(); }

float floatOf(const rapidjson::Value& json, const char* key, float def = 0.0f) {
    return timelineDict()->getFloatValue_json(json, key, def);
}

int intOf(const rapidjson::Value& json, const char* key, int def = 0) {
    return timelineDict()->getIntValue_json(json, key, def);
}

}  // namespace

ActionTimelineCache* ActionTimelineCache::getInstance() {
    if (timelineCacheInstance == nullptr) {
        timelineCacheInstance = new ActionTimelineCache();
        // The reader table has to be filled before first use, as loadTimeline returns null for any
        // type it does not find there.
        timelineCacheInstance->init();
    }
    return timelineCacheInstance;
}

ActionTimelineCache* ActionTimelineCache::existingInstance() { return timelineCacheInstance; }

ActionTimelineCache* ActionTimelineCache::fromLiveAddress(const void* address) {
    // The address is compared and not dereferenced, so one kept past destroyInstance can be passed
    // in. If a new singleton happens to occupy the same address, that one is returned.
    return address != nullptr && address == timelineCacheInstance ? timelineCacheInstance : nullptr;
}

void ActionTimelineCache::destroyInstance() {
    delete timelineCacheInstance;
    timelineCacheInstance = nullptr;
}

void ActionTimelineCache::init() {
    // Clearing first lets init run again; cached actions are not touched.
    _frameReaders.clear();
    // The keys are the exact "frameType" texts of the files. A reader sets the values of its own
    // type, and loadTimeline adds the frame index and tween flag.
    _frameReaders["VisibleFrame"] = [](const rapidjson::Value& json) -> Frame* {
        VisibleFrame* frame = VisibleFrame::create();
        frame->setVisible(timelineDict()->getBooleanValue_json(json, "value"));
        return frame;
    };
    _frameReaders["PositionFrame"] = [](const rapidjson::Value& json) -> Frame* {
        PositionFrame* frame = PositionFrame::create();
        frame->setPosition(stage::Vec2(floatOf(json, "x"), floatOf(json, "y")));
        return frame;
    };
    _frameReaders["ScaleFrame"] = [](const rapidjson::Value& json) -> Frame* {
        ScaleFrame* frame = ScaleFrame::create();
        // The fallback for an absent x or y is floatOf's 0, not a scale of 1.
        frame->setScaleX(floatOf(json, "x"));
        frame->setScaleY(floatOf(json, "y"));
        return frame;
    };
    _frameReaders["RotationFrame"] = [](const rapidjson::Value& json) -> Frame* {
        RotationFrame* frame = RotationFrame::create();
        frame->setRotation(floatOf(json, "rotation"));
        return frame;
    };
    _frameReaders["SkewFrame"] = [](const rapidjson::Value& json) -> Frame* {
        SkewFrame* frame = SkewFrame::create();
        frame->setSkewX(floatOf(json, "x"));
        frame->setSkewY(floatOf(json, "y"));
        return frame;
    };
    _frameReaders["RotationSkewFrame"] = [](const rapidjson::Value& json) -> Frame* {
        RotationSkewFrame* frame = RotationSkewFrame::create();
        frame->setSkewX(floatOf(json, "x"));
        frame->setSkewY(floatOf(json, "y"));
        return frame;
    };
    // The key differs from the class name AnchorPointFrame; it has to match the text in the files,
    // or their anchor timelines are dropped.
    _frameReaders["AnchorFrame"] = [](const rapidjson::Value& json) -> Frame* {
        AnchorPointFrame* frame = AnchorPointFrame::create();
        frame->setAnchorPoint(stage::Vec2(floatOf(json, "x"), floatOf(json, "y")));
        return frame;
    };
    _frameReaders["InnerActionFrame"] = [](const rapidjson::Value& json) -> Frame* {
        InnerActionFrame* frame = InnerActionFrame::create();
        frame->setInnerActionType(intOf(json, "innerActionType"));
        frame->setStartFrameIndex(intOf(json, "startFrame"));
        return frame;
    };
    _frameReaders["ColorFrame"] = [](const rapidjson::Value& json) -> Frame* {
        ColorFrame* frame = ColorFrame::create();
        // The casts keep the low eight bits, so values are expected in 0 to 255: 300 would become
        // 44.
        frame->setAlpha(uint8_t(intOf(json, "alpha")));
        frame->setColor(stage::Color3B(uint8_t(intOf(json, "red")), uint8_t(intOf(json, "green")),
                                       uint8_t(intOf(json, "blue"))));
        return frame;
    };
    _frameReaders["TextureFrame"] = [](const rapidjson::Value& json) -> Frame* {
        TextureFrame* frame = TextureFrame::create();
        // Without a "value" the texture name stays as create left it.
        if (const char* name = timelineDict()->getStringValue_json(json, "value")) {
            // A cached sprite frame by its bare name, else a file beside the node file.
            if (stage::SpriteFrameCache::getInstance()->getSpriteFrameByName(name) != nullptr) {
                frame->setTextureName(name);
            } else {
                frame->setTextureName(NodeReader::getInstance()->getJsonPath() + name);
            }
        }
        return frame;
    };
    _frameReaders["EventFrame"] = [](const rapidjson::Value& json) -> Frame* {
        EventFrame* frame = EventFrame::create();
        if (const char* event = timelineDict()->getStringValue_json(json, "value")) frame->setEvent(event);
        return frame;
    };
    _frameReaders["ZOrderFrame"] = [](const rapidjson::Value& json) -> Frame* {
        ZOrderFrame* frame = ZOrderFrame::create();
        frame->setZOrder(intOf(json, "value"));
        return frame;
    };
}

// Clones already handed out are separate objects and play on.
void ActionTimelineCache::purge() { _animationActions.clear(); }

// Needed before a changed file can take effect, because a known name is not parsed again.
void ActionTimelineCache::removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
    ActionTimeline* action = _animationActions.at(fileName);
    if (action == nullptr) action = loadAnimationActionWithFile(fileName);
    // Cloning gives each caller its own time, range and node bindings, so one file can play on
    // several trees at once.
    return action->clone();
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
    stage::FileUtils* files = stage::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fileName);
    // The text is read before the cache is asked; createAction looks first and so spares known
    // files the read. The cache key is the name as given, not the full path, so two spellings of
    // one file are kept as two actions.
    return loadAnimationActionWithContent(fileName, files->getStringFromFile(fullPath));
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content, bool reportParseError) {
    // A hit ignores the content passed in, even if it differs from what was parsed before.
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    rapidjson::Document document;
    // A null name keeps a parse error out of the log. Loading goes on after a failed parse too,
    // and the resulting action is cached like any other until it is removed or purged.
    parseTimelineJson(document, content, reportParseError ? fileName.c_str() : nullptr);
    DictionaryHelper* dict = timelineDict();
    const rapidjson::Value& json = dict->getSubDictionary_json(document, "action");

    ActionTimeline* action = ActionTimeline::create();
    action->setDuration(dict->getIntValue_json(json, "duration"));
    // The fallback is 1, normal speed; with 0 the time would never advance.
    action->setTimeSpeed(dict->getFloatValue_json(json, "speed", 1.0f));
    const int count = dict->getArrayCount_json(json, "timelines");
    for (int i = 0; i < count; ++i) {
        // A timeline of unknown type is left out and the others still load.
        if (Timeline* timeline = loadTimeline(dict->getSubDictionary_json(json, "timelines", i))) {
            action->addTimeline(timeline);
        }
    }
    _animationActions.insert(fileName, action);
    return action;
}

Timeline* ActionTimelineCache::loadTimeline(const rapidjson::Value& json) {
    DictionaryHelper* dict = timelineDict();
    const char* frameType = dict->getStringValue_json(json, "frameType");
    if (frameType == nullptr) return nullptr;
    // One reader serves the whole timeline, so all its keyframes are of one type.
    auto reader = _frameReaders.find(frameType);
    if (reader == _frameReaders.end()) return nullptr;

    Timeline* timeline = Timeline::create();
    // Set before the timeline is returned, because addTimeline files it under this tag.
    timeline->setActionTag(dict->getIntValue_json(json, "actionTag"));
    const int count = dict->getArrayCount_json(json, "frames");
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& frameJson = dict->getSubDictionary_json(json, "frames", i);
        Frame* frame = reader->second(frameJson);
        // The index is unsigned: -1 in a file would become 4294967295.
        frame->setFrameIndex(unsigned(dict->getIntValue_json(frameJson, "frameIndex")));
        frame->setTween(dict->getBooleanValue_json(frameJson, "tween"));
        timeline->addFrame(frame);
    }
    // Files need not keep their keyframes in order; playing needs them so.
    timeline->sortFrames();
    return timeline;
}

}  // namespace editor::timeline
