/*
 * Builds node file text by two routes: string helpers that join JSON fragments, and structs that
 * assemble live nodes and keyframes and hand them to the writer. The helpers check nothing, so
 * they serve malformed files as well as good ones. The structs match timelines to nodes by action
 * tag and keep plain pointers without retaining them, so their objects last as long as the
 * autorelease pool or another owner holds them. Call file() before that pool is cleared.
 */
#pragma once

// Node files for the reader tests: a small animated tree built in code, written by the
// node file writer.
#include <string>
#include <vector>

#include "TimelineTestSupport.h"
#include "support/editor/NodeFileWriter.h"

namespace stage::test {

// A node object of `className` with option members and children (JSON texts).
inline std::string nodeObject(const std::string& className, const std::string& options,
                              const std::string& children = "") {
    // The texts are pasted in unescaped: `options` is a member list without its braces, and
    // several children need their commas from the caller. nodeObject("Node", "") gives
    // {"classname":"Node","options":{},"children":[]}.
    return "{\"classname\":\"" + className + "\",\"options\":{" + options + "},\"children\":[" + children + "]}";
}

// A node file around a node tree and an action section (JSON texts; empty leaves out).
inline std::string nodeFile(const std::string& tree, const std::string& action = "", const std::string& extra = "") {
    // `extra` comes first and is a bare member list, with neither braces nor a trailing comma.
    std::string text = "{" + extra;
    // A size above 1 means something already follows the opening brace, so a comma is due. With
    // `extra` empty the text is still "{" and the tree starts without one.
    if (!tree.empty()) text += std::string(text.size() > 1 ? "," : "") + "\"nodeTree\":" + tree;
    if (!action.empty()) text += std::string(text.size() > 1 ? "," : "") + "\"action\":" + action;
    return text + "}";
}

// A two-node tree (root tag 1, child `childTag`) and an action of `duration` frames moving
// the child's x from 0 to `duration`.
struct MovingTree {
    Node* root = nullptr;
    Node* child = nullptr;
    editor::timeline::ActionTimeline* action = nullptr;

    // `duration` doubles as the last keyframe's index and its x, so with tweening left on, x
    // equals the frame number: 4 at frame 4.
    explicit MovingTree(int duration = 10, int childTag = 2) {
        using namespace editor::timeline;
        root = taggedNode(1);
        root->setVisible(true);
        child = taggedNode(childTag);
        root->addChild(child);
        action = ActionTimeline::create();
        action->setDuration(duration);
        Timeline* timeline = Timeline::create();
        // The tag is the sole link between this timeline and the child, so both must use
        // `childTag`.
        timeline->setActionTag(childTag);
        auto* first = PositionFrame::create();
        auto* last = PositionFrame::create();
        last->setFrameIndex(unsigned(duration));
        last->setPosition(Vec2(float(duration), 0));
        timeline->addFrame(first);
        timeline->addFrame(last);
        action->addTimeline(timeline);
    }
    // Writes the objects as they are at the time of the call, so a test can change the tree or the
    // action first.
    std::string file() const {
        NodeFileContent content;
        content.root = root;
        content.action = action;
        return writeNodeFile(content);
    }
};

// A tree with every common property set somewhere and an action with every keyframe kind.
struct EveryKindFile {
    Node* root = taggedNode(7);
    editor::timeline::ActionTimeline* action = editor::timeline::ActionTimeline::create();

    EveryKindFile() {
        using namespace editor::timeline;
        root->setPosition(Vec2(3, -4));
        root->setScaleX(2);
        root->setScaleY(0.5f);
        root->setRotation(30);
        root->setAnchorPoint(Vec2(0, 1));
        root->setContentSize(Size(40, 20));
        // This tag is separate from the action tag 7 in the user object; timelines go by the 7.
        root->setTag(11);
        Node* hidden = taggedNode(8);
        hidden->setVisible(false);
        hidden->setOpacity(100);
        hidden->setColor(Color3B(10, 20, 30));
        hidden->setLocalZOrder(-3);
        hidden->setSkewX(5);
        hidden->setSkewY(6);
        root->addChild(hidden);
        Node* sprite = taggedNode(9, Sprite::create());
        sprite->setRotationSkewX(12);
        sprite->setRotationSkewY(-8);
        sprite->setTag(0);
        hidden->addChild(sprite);

        action->setDuration(48);
        action->setTimeSpeed(0.75f);
        // Each call adds one timeline for one keyframe kind, so several timelines can share a
        // node's tag.
        auto add = [this](int tag, std::vector<Frame*> frames) {
            Timeline* timeline = Timeline::create();
            timeline->setActionTag(tag);
            unsigned index = 0;
            for (Frame* frame : frames) {
                frame->setFrameIndex(index);
                // Indexes run 0, 12, 24, so tween goes on, off, on; a list of three frames covers
                // both changes.
                frame->setTween(index % 24 == 0);
                index += 12;
                timeline->addFrame(frame);
            }
            action->addTimeline(timeline);
        };
        auto* visible = VisibleFrame::create();
        visible->setVisible(false);
        auto* texture = TextureFrame::create();
        texture->setTextureName("pic.png");
        auto* rotation = RotationFrame::create();
        rotation->setRotation(90);
        auto* skew = SkewFrame::create();
        skew->setSkewX(1);
        skew->setSkewY(2);
        auto* rotationSkew = RotationSkewFrame::create();
        rotationSkew->setSkewX(3);
        rotationSkew->setSkewY(4);
        auto* position = PositionFrame::create();
        position->setPosition(Vec2(-5, 6.25f));
        auto* scale = ScaleFrame::create();
        scale->setScaleX(1.5f);
        scale->setScaleY(-2);
        auto* anchor = AnchorPointFrame::create();
        anchor->setAnchorPoint(Vec2(0.25f, 1));
        auto* inner = InnerActionFrame::create();
        inner->setInnerActionType(2);
        inner->setStartFrameIndex(5);
        auto* color = ColorFrame::create();
        color->setAlpha(128);
        color->setColor(Color3B(1, 2, 3));
        auto* event = EventFrame::create();
        event->setEvent("hit");
        auto* zOrder = ZOrderFrame::create();
        zOrder->setZOrder(-4);
        add(7, {visible, VisibleFrame::create()});
        // Tag 7 is a plain node, and a texture keyframe does nothing on a node that is not a
        // sprite, so this tree plays without a pic.png.
        add(7, {texture});
        add(8, {rotation, RotationFrame::create(), RotationFrame::create()});
        add(9, {skew, SkewFrame::create()});
        add(9, {rotationSkew});
        add(7, {position, PositionFrame::create()});
        add(8, {scale});
        add(7, {anchor});
        add(8, {inner});
        add(9, {color, ColorFrame::create()});
        add(7, {event});
        add(8, {zOrder});
    }
    std::string file() const {
        NodeFileContent content;
        content.root = root;
        content.action = action;
        return writeNodeFile(content);
    }
};

}  // namespace stage::test
