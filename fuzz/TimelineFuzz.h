#pragma once
// Node files: the action section or the whole file read by the timeline cache and the
// node reader on a headless GL context (sprites make textures), the action stepped on a
// small tree, and everything released after each input. Inputs naming device or process
// files are skipped: reading them would never end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "UiFileFuzz.h"
#include "stage/editor/timeline/ActionTimeline.h"
#include "stage/editor/timeline/ActionTimelineCache.h"
#include "stage/editor/timeline/NodeReader.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"

namespace stage::fuzz {

inline bool namesSystemFiles(const std::string& text) {
    return text.find("/dev") != std::string::npos || text.find("/proc") != std::string::npos ||
           text.find("/sys") != std::string::npos;
}

// Every tag from 0 to 3 on a plain node, a sprite and a nested pair.
inline stage::Node* timelineFuzzTree() {
    using editor::timeline::ActionTimelineData;
    stage::Node* root = stage::Node::create();
    root->setUserObject(ActionTimelineData::create(0));
    stage::Node* sprite = stage::Sprite::create();
    sprite->setUserObject(ActionTimelineData::create(1));
    stage::Node* inner = stage::Node::create();
    inner->setUserObject(ActionTimelineData::create(2));
    stage::Node* leaf = stage::Node::create();
    leaf->setUserObject(ActionTimelineData::create(3));
    root->addChild(sprite);
    root->addChild(inner);
    inner->addChild(leaf);
    return root;
}

// Plays a clone of `action` for 100 frames on the small tree, and jumps about.
inline void stepTimelineFuzzAction(const editor::timeline::ActionTimeline* action) {
    if (action == nullptr) return;
    editor::timeline::ActionTimeline* copy = action->clone();
    copy->startWithTarget(timelineFuzzTree());
    int events = 0;
    copy->setFrameEventCallFunc([&events](editor::timeline::Frame*) { ++events; });
    copy->gotoFrameAndPlay(0);
    for (int i = 0; i < 100; ++i) copy->step(1.0f / 60);
    copy->gotoFrameAndPause(copy->getDuration() / 2);
    copy->gotoFrameAndPlay(0, false);
    for (int i = 0; i < 10; ++i) copy->step(0.5f);
}

inline void releaseTimelineFuzzState() {
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    editor::timeline::ActionTimelineCache::destroyInstance();
    editor::timeline::NodeReader::destroyInstance();
    editor::GUIReader::destroyInstance();
}

}  // namespace stage::fuzz
