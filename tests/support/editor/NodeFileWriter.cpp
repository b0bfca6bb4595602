/*
 * Turns a node tree and an action timeline built in code into one JSON text. The entry point
 * streams the sheets first, then walks the tree depth first and the timelines in order, all
 * through one writer; each node's options alone are built in a buffer of their own, so that raw
 * extra members can be spliced in before the text joins the main stream. Keys are written by hand
 * straight before their values, so every start of an object or array needs its end on the same
 * path. Nothing is kept between calls.
 */
#include "support/editor/NodeFileWriter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "stage/editor/timeline/ActionTimelineData.h"
#include "stage/scene/Node.h"
#include "stage/scene/Sprite.h"

namespace stage::test {

namespace {

using namespace editor::timeline;
using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Widening a float to double is exact and the writer prints the digits needed to get that double
// back, so a float property survives the round trip. Whole values keep a decimal part: 30 is
// written as 30.0.
void writeNumber(JsonWriter& out, const char* key, double value) {
    out.Key(key);
    out.Double(value);
}

// Used for flags and byte-sized values as well: the int parameter makes a colour part come out as
// a number, such as 255, and not as a character.
void writeInteger(JsonWriter& out, const char* key, int value) {
    out.Key(key);
    out.Int(value);
}

// Writes one node and, by recursion, everything below it. The node must not be null. Extras are
// looked up by the node's address; a node without an entry gets empty ones and falls back to the
// class told by its type.
void writeNodeObject(JsonWriter& out, const NodeFileContent& content, stage::Node* node) {
    NodeFileNode extra;
    auto found = content.nodes.find(node);
    if (found != content.nodes.end()) extra = found->second;
    std::string className = extra.className;
    if (className.empty()) className = dynamic_cast<stage::Sprite*>(node) != nullptr ? "Sprite" : "Node";

    out.StartObject();
    out.Key("classname");
    out.String(className.c_str());
    out.Key("options");
    // The extra members go in as raw text after the common ones.
    rapidjson::StringBuffer common;
    JsonWriter options(common);
    options.StartObject();
    auto number = [&options](const char* key, double value) { writeNumber(options, key, value); };
    auto integer = [&options](const char* key, int value) { writeInteger(options, key, value); };
    number("x", node->getPositionX());
    number("y", node->getPositionY());
    number("scaleX", node->getScaleX());
    number("scaleY", node->getScaleY());
    // One key stands for both axes when they are exactly equal: 30 and 30 give "rotation" 30.0,
    // while 30 and 45 give the two skew keys. A reader has to accept either form.
    if (node->getRotationSkewX() == node->getRotationSkewY()) {
        number("rotation", node->getRotationSkewX());
    } else {
        number("rotationSkewX", node->getRotationSkewX());
        number("rotationSkewY", node->getRotationSkewY());
    }
    number("skewX", node->getSkewX());
    number("skewY", node->getSkewY());
    number("anchorPointX", node->getAnchorPoint().x);
    number("anchorPointY", node->getAnchorPoint().y);
    number("width", node->getContentSize().width);
    number("height", node->getContentSize().height);
    integer("ZOrder", node->getLocalZOrder());
    options.Key("visible");
    options.Bool(node->isVisible());
    integer("opacity", node->getOpacity());
    integer("colorR", node->getColor().r);
    integer("colorG", node->getColor().g);
    integer("colorB", node->getColor().b);
    integer("tag", node->getTag());
    // A node without a user object, or with one of another type, gives a null pointer here and so
    // the tag 0.
    const auto* data = dynamic_cast<const ActionTimelineData*>(node->getUserObject());
    integer("actionTag", data != nullptr ? data->getActionTag() : 0);
    // Any class name beyond these three is repeated inside the options, in addition to the
    // "classname" already written beside them.
    if (className != "Node" && className != "Sprite" && className != "SubGraph") {
        options.Key("classname");
        options.String(className.c_str());
    }
    options.EndObject();
    std::string text = common.GetString();
    // Drops the closing brace, adds the extras and closes again: {"tag":1} with "fileName":"a.png"
    // becomes {"tag":1,"fileName":"a.png"}. The comma fits because the common members are always
    // there. The extras are not checked, so they must be valid members without a leading or
    // trailing comma.
    if (!extra.options.empty()) text = text.substr(0, text.size() - 1) + "," + extra.options + "}";
    // The text is copied as it is; the type only tells the outer writer that an object fills the
    // place of the value.
    out.RawValue(text.c_str(), text.size(), rapidjson::kObjectType);

    out.Key("children");
    out.StartArray();
    // Children follow the order getChildren() gives; a childless node still gets an empty array.
    for (stage::Node* child : node->getChildren()) writeNodeObject(out, content, child);
    out.EndArray();
    out.EndObject();
}

// The first cast that succeeds picks the keys, so the order of the tests matters for kinds that
// derive from one another. A frame that matches none keeps just its index and tween flag.
void writeFrame(JsonWriter& out, const Frame* frame) {
    out.StartObject();
    out.Key("frameIndex");
    out.Int(int(frame->getFrameIndex()));
    out.Key("tween");
    out.Bool(frame->isTween());
    auto number = [&out](const char* key, double value) { writeNumber(out, key, value); };
    auto integer = [&out](const char* key, int value) { writeInteger(out, key, value); };
    if (const auto* visible = dynamic_cast<const VisibleFrame*>(frame)) {
        out.Key("value");
        out.Bool(visible->isVisible());
    } else if (const auto* texture = dynamic_cast<const TextureFrame*>(frame)) {
        out.Key("value");
        out.String(texture->getTextureName().c_str());
    } else if (const auto* rotation = dynamic_cast<const RotationFrame*>(frame)) {
        number("rotation", rotation->getRotation());
    } else if (const auto* skew = dynamic_cast<const SkewFrame*>(frame)) {
        number("x", skew->getSkewX());
        number("y", skew->getSkewY());
    } else if (const auto* position = dynamic_cast<const PositionFrame*>(frame)) {
        number("x", position->getX());
        number("y", position->getY());
    } else if (const auto* scale = dynamic_cast<const ScaleFrame*>(frame)) {
        number("x", scale->getScaleX());
        number("y", scale->getScaleY());
    } else if (const auto* anchor = dynamic_cast<const AnchorPointFrame*>(frame)) {
        number("x", anchor->getAnchorPoint().x);
        number("y", anchor->getAnchorPoint().y);
    } else if (const auto* inner = dynamic_cast<const InnerActionFrame*>(frame)) {
        integer("innerActionType", inner->getInnerActionType());
        integer("startFrame", inner->getStartFrameIndex());
    } else if (const auto* color = dynamic_cast<const ColorFrame*>(frame)) {
        integer("alpha", color->getAlpha());
        integer("red", color->getColor().r);
        integer("green", color->getColor().g);
        integer("blue", color->getColor().b);
    } else if (const auto* event = dynamic_cast<const EventFrame*>(frame)) {
        out.Key("value");
        out.String(event->getEvent().c_str());
    } else if (const auto* zOrder = dynamic_cast<const ZOrderFrame*>(frame)) {
        integer("value", zOrder->getZOrder());
    }
    out.EndObject();
}

void writeAction(JsonWriter& out, const ActionTimeline* action) {
    out.StartObject();
    out.Key("duration");
    out.Int(action->getDuration());
    out.Key("speed");
    out.Double(action->getTimeSpeed());
    out.Key("timelines");
    out.StartArray();
    for (const Timeline* timeline : action->getTimelines()) {
        // Also guards the front() call below, which needs at least one frame.
        if (timeline->getFrames().empty()) continue;  // its kind cannot be told
        out.StartObject();
        out.Key("frameType");
        // The first frame names the kind for the whole timeline, whereas writeFrame picks the keys
        // frame by frame; the frames of one timeline are thus expected to share a kind.
        out.String(nodeFileFrameType(timeline->getFrames().front()).c_str());
        out.Key("actionTag");
        out.Int(timeline->getActionTag());
        out.Key("frames");
        out.StartArray();
        for (const Frame* frame : timeline->getFrames()) writeFrame(out, frame);
        out.EndArray();
        out.EndObject();
    }
    out.EndArray();
    out.EndObject();
}

}  // namespace

// Tests RotationSkewFrame ahead of SkewFrame, so a frame that passes both casts gets the more
// specific name. A null frame or an unlisted kind fails every cast and gives an empty string.
std::string nodeFileFrameType(const Frame* frame) {
    if (dynamic_cast<const VisibleFrame*>(frame)) return "VisibleFrame";
    if (dynamic_cast<const TextureFrame*>(frame)) return "TextureFrame";
    if (dynamic_cast<const RotationFrame*>(frame)) return "RotationFrame";
    if (dynamic_cast<const RotationSkewFrame*>(frame)) return "RotationSkewFrame";
    if (dynamic_cast<const SkewFrame*>(frame)) return "SkewFrame";
    if (dynamic_cast<const PositionFrame*>(frame)) return "PositionFrame";
    if (dynamic_cast<const ScaleFrame*>(frame)) return "ScaleFrame";
    // The name in the file is shorter than the class name; readers match the file's form.
    if (dynamic_cast<const AnchorPointFrame*>(frame)) return "AnchorFrame";
    if (dynamic_cast<const InnerActionFrame*>(frame)) return "InnerActionFrame";
    if (dynamic_cast<const ColorFrame*>(frame)) return "ColorFrame";
    if (dynamic_cast<const EventFrame*>(frame)) return "EventFrame";
    if (dynamic_cast<const ZOrderFrame*>(frame)) return "ZOrderFrame";
    return "";
}

std::string writeNodeFile(const NodeFileContent& content) {
    rapidjson::StringBuffer buffer;
    JsonWriter out(buffer);
    out.StartObject();
    out.Key("textures");
    out.StartArray();
    // This array and the next are parallel: the entry at index i in both comes from the same sheet
    // pair, so neither loop may skip or reorder entries.
    for (const auto& sheet : content.sheets) out.String(sheet.first.c_str());
    out.EndArray();
    out.Key("texturesPng");
    out.StartArray();
    for (const auto& sheet : content.sheets) out.String(sheet.second.c_str());
    out.EndArray();
    if (content.root != nullptr) {
        out.Key("nodeTree");
        writeNodeObject(out, content, content.root);
    }
    if (content.action != nullptr) {
        out.Key("action");
        writeAction(out, content.action);
    }
    out.EndObject();
    return buffer.GetString();
}

}  // namespace stage::test
