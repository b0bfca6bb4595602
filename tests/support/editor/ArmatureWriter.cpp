/*
 * Turns armature, animation and texture descriptions into the text or bytes of an armature file.
 * The XML is streamed straight out as text, while plain JSON and the packed form share one
 * rapidjson document, which buildArmatureJson fills; for the packed form that document then passes
 * through the CSB tree. Bones and tracks come out sorted by map key and movements in their listed
 * order, so equal descriptions give equal files. In the JSON document the order of AddMember calls
 * is part of the format, because the packed reader takes some members by position.
 */
#include "support/editor/ArmatureWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "stage/editor/armature/SpriteDisplayData.h"
#include "support/editor/CsbWriter.h"

namespace stage::test {

namespace {

// Radians in one degree. The XML holds skews in degrees, so they are divided by this; the JSON and
// packed forms keep the radians of the description.
constexpr float kWriterDegreesToRadians = 0.017453292f;

using editor::AnimationData;
using editor::ArmatureData;
using editor::BaseData;
using editor::BoneData;
using editor::FrameData;
using editor::MovementBoneData;
using editor::MovementData;
using editor::TextureData;

// Names in a stable order: a stage::Map has none of its own.
template <class T>
std::vector<T*> sortedValues(const stage::Map<std::string, T*>& map) {
    // The copy is sorted by the map's key, not by the name stored inside the object, so the two
    // may differ without upsetting the order.
    std::vector<std::pair<std::string, T*>> entries(map.begin(), map.end());
    std::sort(entries.begin(), entries.end(),
              [](const std::pair<std::string, T*>& l, const std::pair<std::string, T*>& r) { return l.first < r.first; });
    std::vector<T*> values;
    for (auto& e : entries) values.push_back(e.second);
    return values;
}

// Movements in their file order: movementOrder, each name once.
std::vector<MovementData*> movementsInOrder(const AnimationData* animation) {
    // A name whose lookup gives null is passed over, and a repeated one counts at its first place:
    // the order walk, run, walk gives walk, run. Duplicates are found by comparing pointers.
    std::vector<MovementData*> out;
    for (const std::string& name : animation->movementOrder) {
        MovementData* m = animation->movements.at(name);
        if (m != nullptr && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
    }
    return out;
}

// The shortest decimal text that reads back as `v`.
std::string shortFloatText(float v) {
    // Tries one significant digit, then two, and so on, until the text parses back to the same
    // float. Nine digits are enough for any finite float, so the last try needs no fallback. The
    // %g form may use an exponent: 100 becomes 1e+02 at the first try, which is why integers must
    // not come through here.
    char text[40];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(v));
        if (std::strtof(text, nullptr) == v) break;
    }
    return text;
}

// ---- XML ----

std::string xmlNumber(double v) {
    // Values that began as floats lose nothing in a float and get the short text. Others, such as
    // most skews after the division into degrees, get 17 significant digits, enough to read back
    // the same double.
    if (double(float(v)) == v) return shortFloatText(float(v));
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// Escapes what would break a value between double quotes; an apostrophe may stand as it is. Each
// input character is looked at once, so the ampersand of an inserted entity is not escaped again,
// and UTF-8 bytes pass through unchanged.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Gathers the attributes of one element in call order. Each starts with a space, so the text can
// follow the tag name directly. The argument's type picks the overload: a float goes to the double
// one and a bool would go to the int one, giving 1 or 0 rather than a word.
struct XmlAttributes {
    std::string text;
    void add(const char* key, const std::string& value) { text += std::string(" ") + key + "=\"" + xmlEscape(value) + "\""; }
    void add(const char* key, double value) { add(key, xmlNumber(value)); }
    // Integer attributes are read as integers: never in exponent form.
    void add(const char* key, int value) { add(key, std::to_string(value)); }
};

// Blend functions travel in the XML as a small code: source 770 with destination 1 gives 8. Any
// pair other than these three gives 0, which makes writeXmlFrame leave the attribute out, so such
// a pair does not reach the file.
int xmlBlendKind(const stage::BlendFunc& blend) {
    if (blend.src == 774 && blend.dst == 771) return 3;
    if (blend.src == 1 && blend.dst == 769) return 5;
    if (blend.src == 770 && blend.dst == 1) return 8;
    return 0;
}

// Writes one keyframe as a single f element. Its place in time is given by its duration alone, as
// frameIndex is not written. Empty names are left out, and stageKeys changes the names of the
// position attributes but not their values.
void writeXmlFrame(std::ostringstream& out, const FrameData* f, bool stageKeys) {
    XmlAttributes at;
    if (!f->movementName.empty()) at.add("mov", f->movementName);
    if (!f->eventName.empty()) at.add("evt", f->eventName);
    if (!f->soundName.empty()) at.add("sd", f->soundName);
    if (!f->soundEffectName.empty()) at.add("sdE", f->soundEffectName);
    at.add("tweenFrame", f->tweened ? "true" : "false");
    at.add(stageKeys ? "stage_x" : "x", f->x);
    // The file's y has the opposite sign under either key: 10 is written as -10, and 0 as -0,
    // which still compares equal to 0 when read.
    at.add(stageKeys ? "stage_y" : "y", -f->y);
    at.add("cX", f->scaleX);
    at.add("cY", f->scaleY);
    // Degrees, with the sign of kY turned as for y. A skew equal to the constant itself gives kX 1
    // when it is skewX, but kY -1 when it is skewY.
    at.add("kX", double(f->skewX) / kWriterDegreesToRadians);
    at.add("kY", double(f->skewY) / -kWriterDegreesToRadians);
    at.add("dr", f->duration);
    at.add("dI", f->displayIndex);
    at.add("z", f->zOrder);
    at.add("twR", f->extraTurns);
    if (int kind = xmlBlendKind(f->blendFunc)) at.add("bd", kind);
    at.add("twE", f->easing);
    out << "<f" << at.text;
    // A frame without a colour closes itself, so a reader can tell it from one whose colour
    // happens to be plain. The four attributes ending in M are fixed at 0, which leaves the colour
    // to a, r, g and b.
    if (f->hasColor) {
        XmlAttributes c;
        c.add("a", f->a);
        c.add("r", f->r);
        c.add("g", f->g);
        c.add("b", f->b);
        c.add("aM", 0);
        c.add("rM", 0);
        c.add("gM", 0);
        c.add("bM", 0);
        out << "><colorTransform" << c.text << "/></f>\n";
    } else {
        out << "/>\n";
    }
}

// ---- JSON ----

using JsonAllocator = rapidjson::Document::AllocatorType;

// The double of the shortest decimal that reads back as `v`: files stay short and a float
// reader gets `v` exactly.
double shortFloat(float v) { return std::strtod(shortFloatText(v).c_str(), nullptr); }

// Copies the text into the document's allocator. The document outlives many of the strings given
// here, such as the temporary from std::to_string, so a mere reference would dangle.
rapidjson::Value jsonText(const std::string& s, JsonAllocator& al) {
    return rapidjson::Value(s.c_str(), rapidjson::SizeType(s.size()), al);
}

// The transform keys; the colour as a member from 1.1 on, or (packed only) as the first
// member below it.
void writeJsonNode(rapidjson::Value& out, const BaseData* node, const ArmatureFileContent& content, bool packed,
                   JsonAllocator& al) {
    // AddMember moves its value and leaves null behind, so the colour may be added once at most.
    // The two conditions that add it exclude each other, one needing a version below 1.1 and the
    // other 1.1 or more.
    rapidjson::Value color(rapidjson::kObjectType);
    if (node->hasColor) {
        color.AddMember("a", node->a, al);
        color.AddMember("r", node->r, al);
        color.AddMember("g", node->g, al);
        color.AddMember("b", node->b, al);
    }
    bool colorFirst = node->hasColor && packed && content.dataVersion < 1.1f;
    if (colorFirst) out.AddMember("color", color, al);
    // Positions are stored divided by the content scale, which buildArmatureJson writes at the
    // root: x 10 at scale 2 is stored as 5. The scale must therefore not be 0. Skews and scale
    // factors are not lengths and stay as they are.
    out.AddMember("x", shortFloat(node->x / content.contentScale), al);
    out.AddMember("y", shortFloat(node->y / content.contentScale), al);
    out.AddMember("z", node->zOrder, al);
    out.AddMember("kX", shortFloat(node->skewX), al);
    out.AddMember("kY", shortFloat(node->skewY), al);
    out.AddMember("cX", shortFloat(node->scaleX), al);
    out.AddMember("cY", shortFloat(node->scaleY), al);
    if (node->hasColor && content.dataVersion >= 1.1f) out.AddMember("color", color, al);
}

// Builds one entry of a bone's display_data. Only sprites get a skin, stored as an array with a
// single element; its position is divided by the content scale like that of a node.
rapidjson::Value writeJsonDisplay(const editor::DisplayData* d, const ArmatureFileContent& content,
                                  JsonAllocator& al) {
    rapidjson::Value out(rapidjson::kObjectType);
    // Name first and type second: the packed reader takes both by position.
    if (d->displayType == editor::DISPLAY_PARTICLE) {
        out.AddMember("plist", jsonText(d->name, al), al);
    } else {
        out.AddMember("name", jsonText(d->name, al), al);
    }
    out.AddMember("displayType", d->displayType, al);
    if (d->displayType == editor::DISPLAY_SPRITE) {
        // The cast is unchecked: a description marked DISPLAY_SPRITE must really be a
        // SpriteDisplayData.
        const auto* sprite = static_cast<const editor::SpriteDisplayData*>(d);
        rapidjson::Value skin(rapidjson::kObjectType);
        skin.AddMember("x", shortFloat(sprite->skin.x / content.contentScale), al);
        skin.AddMember("y", shortFloat(sprite->skin.y / content.contentScale), al);
        skin.AddMember("cX", shortFloat(sprite->skin.scaleX), al);
        skin.AddMember("cY", shortFloat(sprite->skin.scaleY), al);
        skin.AddMember("kX", shortFloat(sprite->skin.skewX), al);
        skin.AddMember("kY", shortFloat(sprite->skin.skewY), al);
        rapidjson::Value skins(rapidjson::kArrayType);
        skins.PushBack(skin, al);
        out.AddMember("skin_data", skins, al);
    }
    return out;
}

// Keyframes begin with the node members, so that in old packed files the colour stays the very
// first member of the frame.
rapidjson::Value writeJsonFrame(const FrameData* f, const ArmatureFileContent& content, bool packed,
                                JsonAllocator& al) {
    rapidjson::Value out(rapidjson::kObjectType);
    writeJsonNode(out, f, content, packed, al);
    out.AddMember("twE", f->easing, al);
    out.AddMember("dI", f->displayIndex, al);
    out.AddMember("bd_src", f->blendFunc.src, al);
    out.AddMember("bd_dst", f->blendFunc.dst, al);
    out.AddMember("tweenFrame", f->tweened, al);
    if (!f->eventName.empty()) out.AddMember("evt", jsonText(f->eventName, al), al);
    // Version 0.2 writes dr and no fi, version 1.1 writes fi and no dr. A description whose
    // durations and start frames disagree would thus read back differently from one version to
    // another.
    if (content.dataVersion < 0.3f) {
        out.AddMember("dr", f->duration, al);
    } else {
        out.AddMember("fi", f->frameIndex, al);
    }
    // easingParamCount must not exceed the values held in easingValues, since it alone bounds the
    // loop. Without parameters the member is left out rather than written as an empty array.
    if (f->easingParamCount > 0) {
        rapidjson::Value values(rapidjson::kArrayType);
        for (int i = 0; i < f->easingParamCount; ++i) values.PushBack(shortFloat(f->easingValues[i]), al);
        out.AddMember("twEP", values, al);
    }
    return out;
}

// Fills doc with the whole file. Values are built from the inside out, because AddMember and
// PushBack take their argument over and leave it null: a child must be complete before it is
// handed to its parent. The packed flag changes nothing but the place of the colour in
// writeJsonNode.
void buildArmatureJson(rapidjson::Document& doc, const ArmatureFileContent& content, bool packed) {
    JsonAllocator& al = doc.GetAllocator();
    doc.SetObject();
    doc.AddMember("content_scale", shortFloat(content.contentScale), al);
    rapidjson::Value armatures(rapidjson::kArrayType);
    for (const ArmatureData* armature : content.armatures) {
        rapidjson::Value a(rapidjson::kObjectType);
        // Packed armatures are read by position: an unread first part, version, name, bones.
        a.AddMember("strVersion", jsonText(std::to_string(content.dataVersion), al), al);
        // The number a reader compares, in its short form: 1.1 here, while strVersion above holds
        // 1.100000 from std::to_string.
        a.AddMember("version", shortFloat(content.dataVersion), al);
        a.AddMember("name", jsonText(armature->name, al), al);
        rapidjson::Value bones(rapidjson::kArrayType);
        for (const BoneData* bone : sortedValues(armature->bones)) {
            rapidjson::Value b(rapidjson::kObjectType);
            writeJsonNode(b, bone, content, packed, al);
            b.AddMember("name", jsonText(bone->name, al), al);
            b.AddMember("parent", jsonText(bone->parent, al), al);
            rapidjson::Value displays(rapidjson::kArrayType);
            for (const editor::DisplayData* d : bone->displays) displays.PushBack(writeJsonDisplay(d, content, al), al);
            b.AddMember("display_data", displays, al);
            bones.PushBack(b, al);
        }
        a.AddMember("bone_data", bones, al);
        armatures.PushBack(a, al);
    }
    doc.AddMember("armature_data", armatures, al);

    rapidjson::Value animations(rapidjson::kArrayType);
    // The same limit as in writeJsonFrame, and the two must agree: tracks are cut short exactly
    // when their frames carry durations.
    bool countFrames = content.dataVersion < 0.3f;
    for (const AnimationData* animation : content.animations) {
        rapidjson::Value an(rapidjson::kObjectType);
        an.AddMember("name", jsonText(animation->name, al), al);
        rapidjson::Value movements(rapidjson::kArrayType);
        for (const MovementData* m : movementsInOrder(animation)) {
            rapidjson::Value mv(rapidjson::kObjectType);
            mv.AddMember("name", jsonText(m->name, al), al);
            mv.AddMember("lp", m->loop, al);
            mv.AddMember("drTW", m->tweenFrames, al);
            mv.AddMember("to", m->transitionFrames, al);
            mv.AddMember("dr", m->duration, al);
            mv.AddMember("sc", shortFloat(m->scale), al);
            mv.AddMember("twE", m->easing, al);
            rapidjson::Value tracks(rapidjson::kArrayType);
            for (const MovementBoneData* t : sortedValues(m->tracks)) {
                rapidjson::Value tr(rapidjson::kObjectType);
                tr.AddMember("name", jsonText(t->boneName, al), al);
                tr.AddMember("dl", shortFloat(t->delay), al);
                rapidjson::Value frames(rapidjson::kArrayType);
                // Old versions close each track themselves: the closing keyframe is not written.
                ssize_t count = t->frames.size();
                // A lone keyframe is kept, as the track would otherwise be empty. With version
                // 0.2, three keyframes are written as two; from 0.3 on all three are.
                if (countFrames && count > 1) --count;
                for (ssize_t i = 0; i < count; ++i) frames.PushBack(writeJsonFrame(t->frames.at(i), content, packed, al), al);
                tr.AddMember("frame_data", frames, al);
                tracks.PushBack(tr, al);
            }
            mv.AddMember("mov_bone_data", tracks, al);
            movements.PushBack(mv, al);
        }
        an.AddMember("mov_data", movements, al);
        animations.PushBack(an, al);
    }
    doc.AddMember("animation_data", animations, al);

    // The anchor goes out as the fraction it is in the description, unlike the pivot in the XML,
    // and neither the sizes nor the contours are divided by the content scale.
    rapidjson::Value textures(rapidjson::kArrayType);
    for (const TextureData* t : content.textures) {
        rapidjson::Value tx(rapidjson::kObjectType);
        tx.AddMember("name", jsonText(t->name, al), al);
        tx.AddMember("width", shortFloat(t->width), al);
        tx.AddMember("height", shortFloat(t->height), al);
        tx.AddMember("pX", shortFloat(t->anchorX), al);
        tx.AddMember("pY", shortFloat(t->anchorY), al);
        rapidjson::Value contours(rapidjson::kArrayType);
        for (const editor::ContourData* c : t->contours) {
            rapidjson::Value vertices(rapidjson::kArrayType);
            // Readers take vertices from the last to the first.
            for (auto v = c->vertices.rbegin(); v != c->vertices.rend(); ++v) {
                rapidjson::Value vt(rapidjson::kObjectType);
                vt.AddMember("x", shortFloat(v->x), al);
                vt.AddMember("y", shortFloat(v->y), al);
                vertices.PushBack(vt, al);
            }
            rapidjson::Value contour(rapidjson::kObjectType);
            contour.AddMember("vertex", vertices, al);
            contours.PushBack(contour, al);
        }
        tx.AddMember("contour_data", contours, al);
        textures.PushBack(tx, al);
    }
    doc.AddMember("texture_data", textures, al);

    rapidjson::Value sheets(rapidjson::kArrayType);
    for (const std::string& s : content.sheets) sheets.PushBack(jsonText(s, al), al);
    doc.AddMember("config_file_path", sheets, al);
}

}  // namespace

// Writes the skeleton element with its armatures, animations and textures, in that order. Only
// xmlVersion counts here: from 2.0 on, positions and pivots use the attribute names that start
// with stage_. The data version, the content scale and the sheet names have no part in it.
std::string writeArmatureXml(const ArmatureFileContent& content) {
    bool stageKeys = content.xmlVersion >= 2.0f;
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<skeleton version=\"" << xmlNumber(content.xmlVersion)
        << "\">\n<armatures>\n";
    for (const ArmatureData* armature : content.armatures) {
        XmlAttributes at;
        at.add("name", armature->name);
        out << "<armature" << at.text << ">\n";
        for (const BoneData* bone : sortedValues(armature->bones)) {
            XmlAttributes b;
            b.add("name", bone->name);
            // A root bone has no parent attribute at all, whereas the JSON writes an empty string
            // for it.
            if (!bone->parent.empty()) b.add("parent", bone->parent);
            b.add("z", bone->zOrder);
            out << "<b" << b.text << ">\n";
            for (const editor::DisplayData* d : bone->displays) {
                XmlAttributes da;
                // Particles are told apart by displayType and name their file in plist. Every
                // other kind is either an armature or not, which is all that isArmature can say.
                if (d->displayType == editor::DISPLAY_PARTICLE) {
                    da.add("displayType", editor::DISPLAY_PARTICLE);
                    da.add("plist", d->name);
                } else {
                    da.add("name", d->name);
                    da.add("isArmature", d->displayType == editor::DISPLAY_ARMATURE ? 1 : 0);
                }
                out << "<d" << da.text << "/>\n";
            }
            out << "</b>\n";
        }
        out << "</armature>\n";
    }
    out << "</armatures>\n<animations>\n";
    for (const AnimationData* animation : content.animations) {
        XmlAttributes an;
        an.add("name", animation->name);
        out << "<animation" << an.text << ">\n";
        for (const MovementData* m : movementsInOrder(animation)) {
            XmlAttributes mv;
            mv.add("name", m->name);
            mv.add("dr", m->duration);
            mv.add("to", m->transitionFrames);
            mv.add("drTW", m->tweenFrames);
            mv.add("lp", m->loop ? 1 : 0);
            mv.add("twE", m->easing);
            out << "<mov" << mv.text << ">\n";
            for (const MovementBoneData* t : sortedValues(m->tracks)) {
                XmlAttributes tr;
                tr.add("name", t->boneName);
                // Scale and delay both sit on the track here; in the JSON the scale belongs to the
                // movement.
                tr.add("sc", t->scale);
                // The reader takes 1 from a delay above 0.
                tr.add("dl", t->delay + 1.0f > 0.0f ? t->delay + 1.0f : t->delay);
                out << "<b" << tr.text << ">\n";
                // The reader closes each track itself.
                ssize_t count = t->frames.size() > 1 ? t->frames.size() - 1 : t->frames.size();
                // The last keyframe is dropped whatever the version, unless it is the track's only
                // one: four keyframes leave three in the file.
                for (ssize_t i = 0; i < count; ++i) writeXmlFrame(out, t->frames.at(i), stageKeys);
                out << "</b>\n";
            }
            out << "</mov>\n";
        }
        out << "</animation>\n";
    }
    out << "</animations>\n<TextureAtlas>\n";
    for (const TextureData* t : content.textures) {
        XmlAttributes tx;
        tx.add("name", t->name);
        tx.add("width", t->width);
        tx.add("height", t->height);
        // The pivot is in the texture's own units, with y measured from the opposite edge. For a
        // size of 100 by 40 and an anchor of 0.5 and 0.25, the pivot is 50 and 40 - 10 = 30.
        tx.add(stageKeys ? "stage_pX" : "pX", t->anchorX * t->width);
        tx.add(stageKeys ? "stage_pY" : "pY", t->height - t->anchorY * t->height);
        out << "<SubTexture" << tx.text << ">\n";
        for (const editor::ContourData* c : t->contours) {
            out << "<con>\n";
            // Vertices keep their order here, with y negated; the JSON does the reverse, turning
            // the order round and leaving y alone.
            for (const stage::Vec2& v : c->vertices) {
                XmlAttributes vt;
                vt.add("x", v.x);
                vt.add("y", -v.y);
                out << "<con_vt" << vt.text << "/>\n";
            }
            out << "</con>\n";
        }
        out << "</SubTexture>\n";
    }
    out << "</TextureAtlas>\n</skeleton>\n";
    return out.str();
}

std::string writeArmatureJson(const ArmatureFileContent& content) {
    rapidjson::Document doc;
    buildArmatureJson(doc, content, false);
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return buffer.GetString();
}

// The document is built with the packed flag and converted in memory, without passing through JSON
// text. An empty result stands for a failure in either the conversion or the layout, and the
// reason is not kept.
std::string writeArmatureCsb(const ArmatureFileContent& content, bool compress) {
    rapidjson::Document doc;
    buildArmatureJson(doc, content, true);
    CsbTree tree;
    if (!csbTreeFromJson(doc, tree)) return std::string();
    return writeCsb(tree, compress);
}

}  // namespace stage::test
