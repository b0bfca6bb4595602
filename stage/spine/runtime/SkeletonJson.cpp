/*
 * Parses skeleton JSON into setup data, or returns null and leaves a message in the reader
 * object's error. A rapidjson document is built first, then a short-lived SkeletonJsonReader walks
 * it section by section. Later sections refer to earlier ones by name, so the order of reading
 * matters. Bad content throws a private exception; unwinding destroys the reader, which frees the
 * half-built data, and the C entry point catches it. Features the runtime does not handle are
 * gathered and logged together instead of failing the read.
 */
#include "stage/spine/runtime/SkeletonJson.h"

#include "stage/foundation/Log.h"
#include "stage/spine/runtime/Animation.h"
#include "stage/spine/runtime/Extension.h"
#include "stage/spine/runtime/RuntimeStrings.h"
#include "stage/spine/runtime/Timeline.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using rapidjson::Value;
using spine::runtime::copyString;

// Beyond any place, size or time a skeleton means; such numbers are damage.
constexpr double kJsonMaxMagnitude = 1e9;

// A type of its own lets the entry point catch content errors apart from running out of memory. It
// must not escape through the C interface.
struct SkeletonJsonError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers use a checked pointer or value straight after the test without
// an else branch.
[[noreturn]] void fail(const std::string& why) {
    throw SkeletonJsonError(why);
}

// Gives null both for a missing key and for a value that is not an object, so callers that need an
// object check that first.
const Value* member(const Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto found = object.FindMember(key);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

// The fallback covers an absent key only; a JSON null or a string fails. The range is tested as a
// double, before narrowing to float.
float number(const Value& object, const char* key, float fallback, const std::string& where) {
    const Value* value = member(object, key);
    if (value == nullptr) return fallback;
    if (!value->IsNumber()) fail(where + ": '" + key + "' is not a number");
    const double d = value->GetDouble();
    if (!std::isfinite(d) || std::fabs(d) > kJsonMaxMagnitude) fail(where + ": '" + key + "' is out of range");
    return static_cast<float>(d);
}

int integer(const Value& object, const char* key, int fallback, const std::string& where) {
    const Value* value = member(object, key);
    if (value == nullptr) return fallback;
    if (!value->IsNumber()) fail(where + ": '" + key + "' is not a number");
    const double d = value->GetDouble();
    // Tested before the cast because converting an out-of-range double to int is undefined. A
    // fraction passes and is cut toward zero, so 2.7 becomes 2.
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) fail(where + ": '" + key + "' is out of range");
    return static_cast<int>(d);
}

bool boolean(const Value& object, const char* key, bool fallback, const std::string& where) {
    const Value* value = member(object, key);
    if (value == nullptr) return fallback;
    // Numbers are refused, so 0 and 1 do not stand in for false and true.
    if (!value->IsBool()) fail(where + ": '" + key + "' is not true or false");
    return value->GetBool();
}

// Null for an absent or null member.
const char* text(const Value& object, const char* key, const std::string& where) {
    const Value* value = member(object, key);
    if (value == nullptr || value->IsNull()) return nullptr;
    if (!value->IsString()) fail(where + ": '" + key + "' is not a string");
    // The characters belong to the JSON document, so whatever the skeleton keeps must be copied.
    return value->GetString();
}

// Returns its argument, so the check can sit inside a call or a loop header.
const Value& objectOf(const Value& value, const std::string& where) {
    if (!value.IsObject()) fail(where + " is not an object");
    return value;
}

const Value& arrayOf(const Value& value, const std::string& where) {
    if (!value.IsArray()) fail(where + " is not an array");
    return value;
}

// Gives -1 for a character that is not a hex digit, which the colour reader tests for.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "rrggbbaa" (or "rrggbb") into 0-1 channels.
void color(const Value& object, const char* key, float out[4], const std::string& where) {
    const char* value = text(object, key, where);
    // An absent colour leaves out untouched, so callers fill it with white beforehand.
    if (value == nullptr) return;
    const size_t length = std::strlen(value);
    if (length != 8 && length != 6) fail(where + ": bad colour '" + value + "'");
    // Six digits leave alpha at 1; with eight, the loop overwrites it.
    out[3] = 1;
    // Each pair of digits is one channel: "ff800040" gives 1, about 0.502, 0 and about 0.251.
    for (size_t c = 0; c < length / 2; ++c) {
        const int high = hexDigit(value[c * 2]), low = hexDigit(value[c * 2 + 1]);
        if (high < 0 || low < 0) fail(where + ": bad colour '" + value + "'");
        out[c] = static_cast<float>(high * 16 + low) / 255.0f;
    }
}

// Owns the skeleton data while it is being built. Objects are attached to _data early, so an
// exception at a later field still leaves them reachable for the destructor. One reader serves one
// read.
class SkeletonJsonReader {
public:
    SkeletonJsonReader(spSkeletonJson* json) : _json(json), _scale(json->scale) {}
    // After a successful read _data is null and nothing is freed; after a failure this disposes of
    // whatever was built.
    ~SkeletonJsonReader() { spSkeletonData_dispose(_data); }

    spSkeletonData* read(const Value& root) {
        _data = new spSkeletonData{};
        objectOf(root, "the skeleton");
        if (const Value* skeleton = member(root, "skeleton")) {
            objectOf(*skeleton, "skeleton");
            _data->version = copyString(text(*skeleton, "spine", "skeleton"));
            _data->width = number(*skeleton, "width", 0, "skeleton");
            _data->height = number(*skeleton, "height", 0, "skeleton");
        }
        for (const char* constraints : {"ik", "transform", "path"})
            if (member(root, constraints)) skipped(std::string(constraints) + " constraints");
        // Keep this order: slots look up bones, skins look up slots, and animations look up bones,
        // slots and events, all by name in what has already been read.
        if (const Value* bones = member(root, "bones")) readBones(arrayOf(*bones, "bones"));
        if (const Value* slots = member(root, "slots")) readSlots(arrayOf(*slots, "slots"));
        if (const Value* skins = member(root, "skins")) readSkins(*skins);
        if (const Value* events = member(root, "events")) readEvents(objectOf(*events, "events"));
        if (const Value* animations = member(root, "animations")) readAnimations(objectOf(*animations, "animations"));
        if (!_skipped.empty())
            stage::log("Spine: skeleton parts not drawn or animated by this runtime skipped: %s", _skipped.c_str());
        // Ownership passes to the caller here; without clearing _data the destructor would free
        // the data being returned.
        spSkeletonData* data = _data;
        _data = nullptr;
        return data;
    }

private:
    // Repeats are dropped, so a hundred attachments of one unsupported kind add a single phrase to
    // the log line.
    void skipped(const std::string& what) {
        if (_skipped.find(what) != std::string::npos) return;
        _skipped += (_skipped.empty() ? "" : ", ") + what;
    }

    void readBones(const Value& bones) {
        // Sized for the whole array, while bonesCount grows as bones are stored. Dispose and the
        // name lookups therefore touch only filled elements.
        _data->bones = new spBoneData*[bones.Size() + 1];
        for (const Value& bone : bones.GetArray()) {
            objectOf(bone, "a bone");
            const char* name = text(bone, "name", "a bone");
            if (name == nullptr) fail("a bone has no name");
            const std::string where = std::string("bone '") + name + "'";
            // Later sections refer to bones by name, so a duplicate would be ambiguous.
            if (spSkeletonData_findBone(_data, name)) fail(where + " is named twice");
            spBoneData* parent = nullptr;
            if (const char* parentName = text(bone, "parent", where)) {
                // Searches only the bones stored so far, which enforces parents before children.
                // The world transform pass depends on that order, and it also rules out cycles.
                parent = spSkeletonData_findBone(_data, parentName);
                if (parent == nullptr) fail(where + ": parent '" + parentName + "' not found before it");
            }
            auto* data = new spBoneData{};
            data->name = copyString(name);
            // Stored before the remaining fields are read, because those reads can throw and the
            // bone must already belong to _data by then.
            _data->bones[_data->bonesCount++] = data;
            data->parent = parent;
            // The reader scale applies to lengths and positions, not to angles or scale factors:
            // at 0.5, an x of 200 becomes 100 while a scaleX of 2 stays 2.
            data->length = number(bone, "length", 0, where) * _scale;
            data->x = number(bone, "x", 0, where) * _scale;
            data->y = number(bone, "y", 0, where) * _scale;
            data->rotation = number(bone, "rotation", 0, where);
            data->scaleX = number(bone, "scaleX", 1, where);
            data->scaleY = number(bone, "scaleY", 1, where);
            data->inheritScale = boolean(bone, "inheritScale", true, where);
            data->inheritRotation = boolean(bone, "inheritRotation", true, where);
            // Checked after scaling, so a negative reader scale also fails here for a bone with a
            // positive length.
            if (data->length < 0) fail(where + ": negative length");
        }
    }

    void readSlots(const Value& slots) {
        _data->slots = new spSlotData*[slots.Size() + 1];
        for (const Value& slot : slots.GetArray()) {
            objectOf(slot, "a slot");
            const char* name = text(slot, "name", "a slot");
            if (name == nullptr) fail("a slot has no name");
            const std::string where = std::string("slot '") + name + "'";
            if (spSkeletonData_findSlot(_data, name)) fail(where + " is named twice");
            const char* boneName = text(slot, "bone", where);
            spBoneData* bone = boneName ? spSkeletonData_findBone(_data, boneName) : nullptr;
            // A slot must have a bone, so a missing key fails just like an unknown name.
            if (bone == nullptr) fail(where + ": bone '" + (boneName ? boneName : "") + "' not found");
            auto* data = new spSlotData{};
            data->name = copyString(name);
            _data->slots[_data->slotsCount++] = data;
            data->boneData = bone;
            float rgba[4] = {1, 1, 1, 1};
            color(slot, "color", rgba, where);
            data->r = rgba[0];
            data->g = rgba[1];
            data->b = rgba[2];
            data->a = rgba[3];
            // The attachment is kept as a name and not checked here, since the skins are read
            // later. It stays null when absent.
            data->attachmentName = copyString(text(slot, "attachment", where));
            const char* blend = text(slot, "blend", where);
            // Two spellings are accepted: "additive": true, or "blend": "additive". Other blend
            // names count as not additive.
            data->additiveBlending = boolean(slot, "additive", false, where) || (blend && std::strcmp(blend, "additive") == 0);
        }
    }

    void readSkins(const Value& skins) {
        if (skins.IsArray()) {
            // The later form: [{"name", "attachments"}].
            _data->skins = new spSkin*[skins.Size() + 1];
            for (const Value& skin : skins.GetArray()) {
                const char* name = text(objectOf(skin, "a skin"), "name", "a skin");
                if (name == nullptr) fail("a skin has no name");
                // Static so that readSkin gets a reference to a real empty object; a skin without
                // attachments is still registered under its name.
                static const Value kNoAttachments(rapidjson::kObjectType);
                const Value* attachments = member(skin, "attachments");
                readSkin(name, attachments ? objectOf(*attachments, "skin attachments") : kNoAttachments);
            }
        } else {
            // The other form is an object keyed by skin name, whose values map slots straight to
            // attachments.
            objectOf(skins, "skins");
            _data->skins = new spSkin*[skins.MemberCount() + 1];
            for (const auto& skin : skins.GetObject()) readSkin(skin.name.GetString(), objectOf(skin.value, "a skin"));
        }
    }

    void readSkin(const char* name, const Value& slots) {
        const std::string where = std::string("skin '") + name + "'";
        if (spSkeletonData_findSkin(_data, name)) fail(where + " is named twice");
        // The first pass counts the attachments to size the array and checks that each slot's
        // value is an object, which the second pass relies on. Skipped attachments make the count
        // an upper bound.
        size_t count = 0;
        for (const auto& slot : slots.GetObject()) count += objectOf(slot.value, where + " slot").MemberCount();
        auto* skin = new spSkin{};
        skin->name = copyString(name);
        skin->entries = new spSkinEntry[count + 1];
        // Registered before its attachments are read, so a failure partway frees the skin and the
        // entries made so far.
        _data->skins[_data->skinsCount++] = skin;
        // Lookups fall back to this skin when the current one has no match.
        if (std::strcmp(name, "default") == 0) _data->defaultSkin = skin;
        for (const auto& slot : slots.GetObject()) {
            // Entries store the slot's index instead of its name, so the order of slots must not
            // change after this.
            const int slotIndex = spSkeletonData_findSlotIndex(_data, slot.name.GetString());
            if (slotIndex < 0) fail(where + ": slot '" + slot.name.GetString() + "' not found");
            for (const auto& entry : slot.value.GetObject()) {
                spAttachment* attachment =
                    readAttachment(entry.name.GetString(), objectOf(entry.value, where + " attachment"), where);
                if (attachment == nullptr) continue;
                // The entry takes ownership of the attachment and keeps its own copy of the key it
                // is looked up by.
                skin->entries[skin->entriesCount++] = {slotIndex, copyString(entry.name.GetString()), attachment};
            }
        }
    }

    // Null for the kinds of attachment this runtime does not draw.
    spAttachment* readAttachment(const char* name, const Value& map, const std::string& skinWhere) {
        const std::string where = skinWhere + " attachment '" + name + "'";
        const char* type = text(map, "type", where);
        // An absent type means a region. Other kinds are noted and left out, not treated as
        // damage.
        if (type && std::strcmp(type, "region") != 0) {
            skipped(std::string(type) + " attachments");
            return nullptr;
        }
        // The atlas region comes from "name", then "path", then the key in the skin, so an
        // attachment can be listed under one name and drawn from another region.
        const char* regionName = text(map, "name", where);
        if (regionName == nullptr) regionName = text(map, "path", where);
        if (regionName == nullptr) regionName = name;
        spAtlasRegion* region = spAtlas_findRegion(_json->atlas, regionName);
        if (region == nullptr) fail(where + ": region '" + regionName + "' not in the atlas");
        // Held by a unique_ptr because the reads below can throw before a skin entry owns it.
        auto attachment = std::make_unique<spRegionAttachment>();
        attachment->super.type = SP_ATTACHMENT_REGION;
        attachment->x = number(map, "x", 0, where) * _scale;
        attachment->y = number(map, "y", 0, where) * _scale;
        attachment->scaleX = number(map, "scaleX", 1, where);
        attachment->scaleY = number(map, "scaleY", 1, where);
        attachment->rotation = number(map, "rotation", 0, where);
        // The default of 32 is scaled too, so at a scale of 0.5 a missing width gives 16.
        attachment->width = number(map, "width", 32, where) * _scale;
        attachment->height = number(map, "height", 32, where) * _scale;
        if (attachment->width < 0 || attachment->height < 0) fail(where + ": negative size");
        float rgba[4] = {1, 1, 1, 1};
        color(map, "color", rgba, where);
        attachment->r = rgba[0];
        attachment->g = rgba[1];
        attachment->b = rgba[2];
        attachment->a = rgba[3];
        // The region must be set before the offsets are computed, as they depend on its packing.
        spRegionAttachment_setRegion(attachment.get(), region);
        spRegionAttachment_updateOffset(attachment.get());
        // Copied last: the unique_ptr would delete the struct but not this string if a later read
        // failed.
        attachment->super.name = copyString(name);
        return &attachment.release()->super;
    }

    // The values read here are defaults; a key in an animation can override them one by one.
    void readEvents(const Value& events) {
        _data->events = new spEventData*[events.MemberCount() + 1];
        for (const auto& event : events.GetObject()) {
            const std::string where = std::string("event '") + event.name.GetString() + "'";
            objectOf(event.value, where);
            auto* data = new spEventData{};
            data->name = copyString(event.name.GetString());
            _data->events[_data->eventsCount++] = data;
            data->intValue = integer(event.value, "int", 0, where);
            data->floatValue = number(event.value, "float", 0, where);
            data->stringValue = copyString(text(event.value, "string", where));
        }
    }

    void readAnimations(const Value& animations) {
        _data->animations = new spAnimation*[animations.MemberCount() + 1];
        for (const auto& animation : animations.GetObject())
            readAnimation(animation.name.GetString(), objectOf(animation.value, "an animation"));
    }

    using Timelines = std::vector<std::unique_ptr<spTimeline>>;

    // The timelines of the animation's bones or slots ("bones": {name: {kind: keys}}); kinds
    // this runtime does not play are skipped.
    template <size_t N>
    void readOwnerTimelines(const Value& map, const std::string& owner, int (*findIndex)(const spSkeletonData*, const char*),
                            const std::pair<const char*, spTimeline::Kind> (&kinds)[N], const std::string& where,
                            Timelines& timelines, float& duration) {
        // The owner word gives the JSON key and the error text: "bone" reads the "bones" member.
        // An animation without that member adds no timelines.
        const Value* owners = member(map, (owner + "s").c_str());
        if (owners == nullptr) return;
        for (const auto& item : objectOf(*owners, where + " " + owner + "s").GetObject()) {
            const int index = findIndex(_data, item.name.GetString());
            if (index < 0) fail(where + ": " + owner + " '" + item.name.GetString() + "' not found");
            for (const auto& kind : objectOf(item.value, where + " " + owner).GetObject()) {
                const std::string kindName = kind.name.GetString();
                const auto* known = std::find_if(std::begin(kinds), std::end(kinds),
                                                 [&](const auto& k) { return kindName == k.first; });
                // Checked before the keys are read, so an unsupported kind is not held to the key
                // format of the supported ones.
                if (known == std::end(kinds)) {
                    skipped(kindName + " timelines");
                    continue;
                }
                timelines.push_back(readKeys(known->second, index, kind.value, where + " " + owner + " " + kindName, duration));
            }
        }
    }

    // Timelines stay in a local vector until the whole animation has been read, so a bad key
    // leaves no half-made animation in the data.
    void readAnimation(const char* name, const Value& map) {
        const std::string where = std::string("animation '") + name + "'";
        Timelines timelines;
        // Passed by reference through the readers, it ends as the latest key time of the timelines
        // that were read. An animation without keys has a duration of 0.
        float duration = 0;
        const std::pair<const char*, spTimeline::Kind> boneKinds[] = {
            {"rotate", spTimeline::Kind::Rotate}, {"translate", spTimeline::Kind::Translate}, {"scale", spTimeline::Kind::Scale}};
        const std::pair<const char*, spTimeline::Kind> slotKinds[] = {{"attachment", spTimeline::Kind::Attachment},
                                                                      {"color", spTimeline::Kind::Color}};
        readOwnerTimelines(map, "bone", spSkeletonData_findBoneIndex, boneKinds, where, timelines, duration);
        readOwnerTimelines(map, "slot", spSkeletonData_findSlotIndex, slotKinds, where, timelines, duration);
        if (const Value* events = member(map, "events"))
            timelines.push_back(readKeys(spTimeline::Kind::Event, 0, *events, where + " events", duration));
        // Both spellings are accepted; "drawOrder" wins when the two are present.
        const Value* drawOrder = member(map, "drawOrder");
        if (drawOrder == nullptr) drawOrder = member(map, "draworder");
        if (drawOrder) timelines.push_back(readKeys(spTimeline::Kind::DrawOrder, 0, *drawOrder, where + " draw order", duration));
        for (const char* other : {"ik", "transform", "path", "deform", "ffd"})
            if (member(map, other)) skipped(std::string(other) + " timelines");

        auto* animation = new spAnimation{};
        animation->name = copyString(name);
        animation->duration = duration;
        animation->timelines = new spTimeline*[timelines.size() + 1];
        // Ownership moves from the vector to the animation, one pointer at a time. Event keys are
        // counted on the way, before release empties the unique_ptr.
        for (auto& timeline : timelines) {
            if (timeline->kind == spTimeline::Kind::Event) animation->eventKeysCount += static_cast<int>(timeline->times.size());
            animation->timelines[animation->timelinesCount++] = timeline.release();
        }
        _data->animations[_data->animationsCount++] = animation;
    }

    // Without a "curve" member, or with a string other than "stepped", the curve is returned as
    // constructed.
    static spTimeline::Curve readCurve(const Value& key, const std::string& where) {
        spTimeline::Curve curve;
        const Value* value = member(key, "curve");
        if (value == nullptr) return curve;
        if (value->IsString()) {
            if (std::strcmp(value->GetString(), "stepped") == 0) curve.kind = spTimeline::CurveKind::Stepped;
            return curve;
        }
        float c[4];
        if (value->IsArray()) {
            if (value->Size() != 4) fail(where + ": a curve needs four numbers");
            for (rapidjson::SizeType i = 0; i < 4; ++i) {
                const Value& v = (*value)[i];
                if (!v.IsNumber() || !std::isfinite(v.GetDouble())) fail(where + ": a curve value is not a number");
                c[i] = static_cast<float>(v.GetDouble());
            }
        } else if (value->IsNumber()) {
            // The later form: the first control value here, the rest as c2 to c4.
            c[0] = number(key, "curve", 0, where);
            c[1] = number(key, "c2", 0, where);
            c[2] = number(key, "c3", 1, where);
            c[3] = number(key, "c4", 1, where);
        } else {
            fail(where + ": bad curve");
        }
        curve.kind = spTimeline::CurveKind::Bezier;
        // Time runs one way: x control points stay within the key span.
        curve.cx1 = std::clamp(c[0], 0.0f, 1.0f);
        curve.cy1 = std::clamp(c[1], -kCurveReach, kCurveReach);
        curve.cx2 = std::clamp(c[2], 0.0f, 1.0f);
        curve.cy2 = std::clamp(c[3], -kCurveReach, kCurveReach);
        // Called last, once the kind and the four clamped control values are in place.
        curve.sample();
        return curve;
    }
    // The y values may leave 0 to 1, which lets a curve overshoot its keys; this limit only bounds
    // how far.
    static constexpr float kCurveReach = 1000;

    // Fills arrays that run in parallel: each key adds one time and one curve, plus either
    // valuesPerKey numbers or one name, event or draw order. A kind added to the switch must keep
    // them in step.
    std::unique_ptr<spTimeline> readKeys(spTimeline::Kind kind, int index, const Value& keys, const std::string& where,
                                         float& duration) {
        arrayOf(keys, where);
        auto timeline = std::make_unique<spTimeline>();
        timeline->kind = kind;
        timeline->index = index;
        // The numbers of key k start at values[k * valuesPerKey], so the third colour key starts
        // at 8. Kinds that store no numbers have 0.
        timeline->valuesPerKey = kind == spTimeline::Kind::Rotate ? 1
                                 : kind == spTimeline::Kind::Color ? 4
                                 : (kind == spTimeline::Kind::Translate || kind == spTimeline::Kind::Scale) ? 2
                                                                                                            : 0;
        for (const Value& key : keys.GetArray()) {
            objectOf(key, where + " key");
            const float time = number(key, "time", 0, where);
            if (time < 0) fail(where + ": negative time");
            // Equal times are allowed; only a step backwards fails. The order also makes the last
            // key the latest, which the duration below uses.
            if (!timeline->times.empty() && time < timeline->times.back()) fail(where + ": keys out of time order");
            timeline->times.push_back(time);
            timeline->curves.push_back(readCurve(key, where));
            switch (kind) {
                case spTimeline::Kind::Rotate: timeline->values.push_back(number(key, "angle", 0, where)); break;
                case spTimeline::Kind::Translate:
                    // Translations are lengths, so they take the reader scale; the scale factors
                    // below do not, and default to 1 instead of 0.
                    timeline->values.push_back(number(key, "x", 0, where) * _scale);
                    timeline->values.push_back(number(key, "y", 0, where) * _scale);
                    break;
                case spTimeline::Kind::Scale:
                    timeline->values.push_back(number(key, "x", 1, where));
                    timeline->values.push_back(number(key, "y", 1, where));
                    break;
                case spTimeline::Kind::Color: {
                    // A key without a colour is opaque white.
                    float rgba[4] = {1, 1, 1, 1};
                    color(key, "color", rgba, where);
                    timeline->values.insert(timeline->values.end(), rgba, rgba + 4);
                    break;
                }
                case spTimeline::Kind::Attachment:
                    // A missing name is stored as null instead of being left out, so names keeps
                    // one element per key.
                    timeline->names.push_back(copyString(text(key, "name", where)));
                    break;
                case spTimeline::Kind::Event: timeline->events.push_back(readEventKey(key, time, where)); break;
                case spTimeline::Kind::DrawOrder: timeline->drawOrders.push_back(readDrawOrder(key, where)); break;
            }
        }
        if (!timeline->times.empty()) duration = std::max(duration, timeline->times.back());
        return timeline;
    }

    spEvent* readEventKey(const Value& key, float time, const std::string& where) {
        const char* name = text(key, "name", where);
        // Looks in the events already read, so a key can only name an event defined in the
        // "events" section.
        spEventData* data = name ? spSkeletonData_findEvent(_data, name) : nullptr;
        if (data == nullptr) fail(where + ": event '" + (name ? name : "") + "' not found");
        const int intValue = integer(key, "int", data->intValue, where);
        const float floatValue = number(key, "float", data->floatValue, where);
        const char* stringValue = text(key, "string", where);
        // Created after the reads that can throw, so bad content cannot leak it. The string is
        // copied even when it is the event's default, giving the key a copy of its own.
        return new spEvent{data, time, intValue, floatValue, copyString(stringValue ? stringValue : data->stringValue)};
    }

    // Slot indices in their new order; empty for the setup order.
    std::vector<int> readDrawOrder(const Value& key, const std::string& where) {
        const Value* offsets = member(key, "offsets");
        if (offsets == nullptr) return {};
        arrayOf(*offsets, where + " offsets");
        const int count = _data->slotsCount;
        // Moved slots are placed first and the others fill the gaps in their old order. With four
        // slots and slot 0 moved by 2, order[2] becomes 0 and unchanged is 1, 2, 3; filling from
        // the back gives 1, 2, 0, 3.
        std::vector<int> order(static_cast<size_t>(count), -1), unchanged;
        int original = 0;
        for (const Value& entry : offsets->GetArray()) {
            objectOf(entry, where + " offset");
            const char* slotName = text(entry, "slot", where);
            const int slotIndex = slotName ? spSkeletonData_findSlotIndex(_data, slotName) : -1;
            if (slotIndex < 0) fail(where + ": slot '" + (slotName ? slotName : "") + "' not found");
            // original is the first slot not yet handled, so a smaller index means a repeated
            // entry or one out of order.
            if (slotIndex < original) fail(where + ": offsets out of slot order");
            while (original < slotIndex) unchanged.push_back(original++);
            const int target = original + integer(entry, "offset", 0, where);
            // The target must lie within the slots and still be free; two slots moved to one place
            // are refused.
            if (target < 0 || target >= count || order[static_cast<size_t>(target)] != -1)
                fail(where + ": offset moves a slot out of range");
            // Stepping past the moved slot keeps it out of unchanged, so it cannot be placed
            // twice.
            order[static_cast<size_t>(target)] = original++;
        }
        while (original < count) unchanged.push_back(original++);
        // Going backwards while taking from the end of unchanged keeps the unmoved slots in their
        // old relative order.
        for (int i = count - 1; i >= 0; --i) {
            if (order[static_cast<size_t>(i)] != -1) continue;
            if (unchanged.empty()) fail(where + ": offsets do not fit");
            order[static_cast<size_t>(i)] = unchanged.back();
            unchanged.pop_back();
        }
        return order;
    }

    spSkeletonJson* _json;
    float _scale;
    // Owned by the reader until read returns it.
    spSkeletonData* _data = nullptr;
    std::string _skipped;
};

// Replaces the previous message, so error holds the latest failure; the text belongs to the reader
// object and goes away with it.
void setJsonError(spSkeletonJson* json, const std::string& why) {
    spine::runtime::freeString(json->error);
    json->error = copyString(why);
    stage::log("Spine: %s", why.c_str());
}

}  // namespace

extern "C" {

spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    // Starts with a scale of 1 and no error. The atlas is borrowed, and attachments keep pointers
    // to its regions, so it must outlive the data read with it.
    return new spSkeletonJson{1, atlas, nullptr};
}

void spSkeletonJson_dispose(spSkeletonJson* json) {
    if (json == nullptr) return;
    spine::runtime::freeString(json->error);
    delete json;
}

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* jsonText) {
    if (json == nullptr || jsonText == nullptr) return nullptr;
    // A scale that is not finite would spread into the positions and sizes it multiplies, past the
    // range checks on the JSON numbers.
    if (!std::isfinite(json->scale)) {
        setJsonError(json, "reader scale is not a number");
        return nullptr;
    }
    rapidjson::Document document;
    // Iterative: deeply nested input costs heap, not stack.
    document.Parse<rapidjson::kParseIterativeFlag>(jsonText);
    if (document.HasParseError()) {
        setJsonError(json, "skeleton JSON malformed at offset " + std::to_string(document.GetErrorOffset()));
        return nullptr;
    }
    // The reader lives inside the try block, so its destructor has freed the partial data by the
    // time a handler writes the message.
    try {
        SkeletonJsonReader reader(json);
        return reader.read(document);
    } catch (const SkeletonJsonError& error) {
        setJsonError(json, error.what());
    } catch (const std::bad_alloc&) {
        setJsonError(json, "skeleton too large");
    }
    return nullptr;
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char* path) {
    if (json == nullptr || path == nullptr) return nullptr;
    int length = 0;
    // The zero byte after the contents lets the text be parsed as a C string, so the length is not
    // used.
    char* fileText = _spUtil_readFile(path, &length);
    if (fileText == nullptr) {
        setJsonError(json, std::string("cannot read skeleton ") + path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, fileText);
    // Freed whether or not the read worked. The skeleton data holds copies of its strings, so
    // nothing in it points into this buffer.
    std::free(fileText);
    return data;
}

}  // extern "C"
