// The JSON armature reader.
#include <string>

#include <rapidjson/document.h>

#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/DataReaderHelper.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/data/DictionaryHelper.h"
#include "stage/foundation/Log.h"

namespace editor {

namespace {

// Below this version a keyframe states how long it lasts in "dr"; from it on, it states where it
// starts in "fi". decodeFrame and decodeMovementBone both test against it and must stay in step.
constexpr float kJsonFrameIndexVersion = 0.3f;
// Tracks of data older than this go through unwrapTrackSkews once all their keyframes are in.
constexpr float kJsonNoUnwrapVersion = 1.0f;
// From this version on a node's colour is found under the name "color"; older data is looked up
// with 0 instead.
constexpr float kJsonColorMemberVersion = 1.1f;

DictionaryHelper* jsonAccess() { return DictionaryHelper::getInstance(); }

// A null text from the accessor becomes an empty string, because building a std::string from a
// null pointer is undefined. Callers therefore cannot tell a missing key from an empty value.
std::string jsonString(const rapidjson::Value& json, const char* key) {
    const char* text = jsonAccess()->getStringValue_json(json, key);
    return text != nullptr ? std::string(text) : std::string();
}

// Every element of the array member `key`, in order.
template <class Visit>
void forEachJsonElement(const rapidjson::Value& json, const char* key, Visit visit) {
    // A count of zero means `visit` is not called, so callers need no check of their own for an
    // absent or empty array.
    int count = jsonAccess()->getArrayCount_json(json, key);
    for (int i = 0; i < count; ++i) visit(jsonAccess()->getDictionaryFromArray_json(json, key, i));
}

}  // namespace

// Parses the text, then decodes and registers armatures, animations and textures, in that order,
// and last adds the sprite sheets the file lists. Each decode method builds one object and calls
// the next level down, from armature to bone to display and from animation to movement to track to
// keyframe. `dataInfo` travels along and carries contentScale and dataVersion, which the lower
// levels read. A null `dataInfo` is replaced by a local one that lasts for this call.
void DataReaderHelper::addDataFromJsonCache(const std::string& fileContent, _DataInfo* dataInfo) {
    _DataInfo local;
    if (dataInfo == nullptr) dataInfo = &local;
    size_t start = 0;
    // The size test keeps the three index reads in range. The casts matter where plain char is
    // signed: there the byte 0xEF would read as a negative number and never equal the constant.
    // Text that is nothing but the mark leaves zero bytes to parse, which ends in the error branch
    // below.
    if (fileContent.size() > 2 && static_cast<unsigned char>(fileContent[0]) == 0xEF &&
        static_cast<unsigned char>(fileContent[1]) == 0xBB && static_cast<unsigned char>(fileContent[2]) == 0xBF) {
        start = 3;
    }
    rapidjson::Document json;
    // Iterative: a deeply nested document cannot exhaust the stack.
    json.Parse<rapidjson::kParseIterativeFlag>(fileContent.c_str() + start, fileContent.size() - start);
    // The member lookups below need an object at the root, so a valid document that is an array or
    // a bare number is turned away as well.
    if (json.HasParseError() || !json.IsObject()) {
        stage::log("editor: armature JSON \"%s\" does not parse or is not an object", dataInfo->filename.c_str());
        return;
    }
    DictionaryHelper* access = jsonAccess();
    // Set before anything is decoded, since decodeNode and decodeBoneDisplay multiply positions by
    // it. The file's value replaces the one the caller passed in, and a file without the key gets
    // 1.
    dataInfo->contentScale = access->getFloatValue_json(json, "content_scale", 1.0f);

    // Armatures must come first: decodeArmature stores dataVersion, which the animation pass then
    // uses to choose between the old and new keyframe layouts.
    forEachJsonElement(json, "armature_data",
                       [&](const rapidjson::Value& v) { registerArmature(decodeArmature(v, dataInfo), dataInfo); });
    forEachJsonElement(json, "animation_data",
                       [&](const rapidjson::Value& v) { registerAnimation(decodeAnimation(v, dataInfo), dataInfo); });
    forEachJsonElement(json, "texture_data",
                       [&](const rapidjson::Value& v) { registerTexture(decodeTexture(v), dataInfo); });

    if (!sheetsWanted(dataInfo)) return;
    int length = access->getArrayCount_json(json, "config_file_path");
    for (int i = 0; i < length; ++i) {
        const char* path = access->getStringValueFromArray_json(json, "config_file_path", i);
        // A null entry ends the walk instead of being skipped: with paths at 0 and 1 and null at
        // 2, two sheets are added and entry 3 is not looked at.
        if (path == nullptr) break;
        addSheet(path, dataInfo);
    }
}

// Returns an object that still holds the reference made by `new`; the caller has to pass that on
// or release it. The other decode methods work the same way.
ArmatureData* DataReaderHelper::decodeArmature(const rapidjson::Value& json, _DataInfo* dataInfo) {
    auto* armatureData = new ArmatureData();
    armatureData->init();
    armatureData->name = jsonString(json, "name");
    // Must run before the bones are read, because decodeNode picks the colour lookup by
    // dataVersion. A file without "version" counts as 0.1 and so takes every old-format branch.
    // With several armatures the last one's version stays in force for the animations.
    dataInfo->dataVersion = armatureData->version = jsonAccess()->getFloatValue_json(json, "version", 0.1f);
    forEachJsonElement(json, "bone_data", [&](const rapidjson::Value& v) {
        BoneData* boneData = decodeBone(v, dataInfo);
        armatureData->addBoneData(boneData);
        // Gives up the local reference after the add, which relies on the armature having taken
        // its own. The same pairing of add and release is used for displays, movements, tracks,
        // keyframes and contours.
        boneData->release();
    });
    return armatureData;
}

BoneData* DataReaderHelper::decodeBone(const rapidjson::Value& json, _DataInfo* dataInfo) {
    auto* boneData = new BoneData();
    boneData->init();
    // Fills the pose, draw order and colour through the same routine that keyframes use, so a
    // change there affects both.
    decodeNode(boneData, json, dataInfo);
    boneData->name = jsonString(json, "name");
    boneData->parent = jsonString(json, "parent");
    forEachJsonElement(json, "display_data", [&](const rapidjson::Value& v) {
        DisplayData* displayData = decodeBoneDisplay(v, dataInfo);
        boneData->addDisplayData(displayData);
        displayData->release();
    });
    return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* dataInfo) {
    DictionaryHelper* access = jsonAccess();
    // A display without a type is read as a sprite.
    int displayType = access->getIntValue_json(json, "displayType", DISPLAY_SPRITE);
    DisplayData* displayData = nullptr;
    switch (displayType) {
        case DISPLAY_SPRITE: {
            auto* sprite = new SpriteDisplayData();
            sprite->name = jsonString(json, "name");
            const rapidjson::Value& skin = access->getSubDictionary_json(json, "skin_data", 0);
            // Without skin data the sprite keeps the skin it was constructed with.
            if (!skin.IsNull()) {
                // Only the offsets follow contentScale; the scale factors are ratios and stay as
                // written. With contentScale 0.5, an x of 40 becomes 20 while a cX of 2 stays 2.
                sprite->skin.x = access->getFloatValue_json(skin, "x") * dataInfo->contentScale;
                sprite->skin.y = access->getFloatValue_json(skin, "y") * dataInfo->contentScale;
                sprite->skin.scaleX = access->getFloatValue_json(skin, "cX", 1.0f);
                sprite->skin.scaleY = access->getFloatValue_json(skin, "cY", 1.0f);
                sprite->skin.skewX = access->getFloatValue_json(skin, "kX", 1.0f);
                sprite->skin.skewY = access->getFloatValue_json(skin, "kY", 1.0f);
            }
            displayData = sprite;
            break;
        }
        case DISPLAY_ARMATURE:
            displayData = new ArmatureDisplayData();
            displayData->name = jsonString(json, "name");
            break;
        case DISPLAY_PARTICLE:
            displayData = new ParticleDisplayData();
            // A particle is named by its property list, joined to the base path without a
            // separator: "fx/" and "smoke.plist" give "fx/smoke.plist". The base path must
            // therefore bring its own trailing slash.
            displayData->name = dataInfo->basePath + jsonString(json, "plist");
            break;
        default: displayData = new SpriteDisplayData(); break;
    }
    displayData->displayType = displayType;
    return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(const rapidjson::Value& json, _DataInfo* dataInfo) {
    auto* aniData = new AnimationData();
    aniData->name = jsonString(json, "name");
    forEachJsonElement(json, "mov_data", [&](const rapidjson::Value& v) {
        MovementData* movementData = decodeMovement(v, dataInfo);
        aniData->addMovement(movementData);
        movementData->release();
    });
    return aniData;
}

MovementData* DataReaderHelper::decodeMovement(const rapidjson::Value& json, _DataInfo* dataInfo) {
    DictionaryHelper* access = jsonAccess();
    auto* movementData = new MovementData();
    movementData->loop = access->getBooleanValue_json(json, "lp", true);
    movementData->tweenFrames = access->getIntValue_json(json, "drTW");
    movementData->transitionFrames = access->getIntValue_json(json, "to");
    movementData->duration = access->getIntValue_json(json, "dr");
    movementData->scale =
        access->checkObjectExist_json(json, "dr") ? access->getFloatValue_json(json, "sc", 1.0f) : 1.0f;
    movementData->easing = access->getIntValue_json(json, "twE");
    movementData->name = jsonString(json, "name");
    forEachJsonElement(json, "mov_bone_data", [&](const rapidjson::Value& v) {
        MovementBoneData* track = decodeMovementBone(v, dataInfo);
        movementData->addMovementBoneData(track);
        track->release();
    });
    return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(const rapidjson::Value& json, _DataInfo* dataInfo) {
    auto* movementBoneData = new MovementBoneData();
    movementBoneData->init();
    movementBoneData->delay = jsonAccess()->getFloatValue_json(json, "dl");
    movementBoneData->boneName = jsonString(json, "name");
    // Fixed for the whole track. decodeFrame makes the same comparison, so when this is true the
    // keyframes handed to appendTrackFrame carry durations, and otherwise they carry indices.
    // Version 0.2 counts, version 0.3 does not.
    bool countFrames = dataInfo->dataVersion < kJsonFrameIndexVersion;
    forEachJsonElement(json, "frame_data", [&](const rapidjson::Value& v) {
        FrameData* frameData = decodeFrame(v, dataInfo);
        appendTrackFrame(movementBoneData, frameData, countFrames);
        frameData->release();
    });
    // Runs after the loop because it works on the finished track. Data at version 0.5 is unwrapped
    // here but not closed below, since it already has frame indices.
    if (dataInfo->dataVersion < kJsonNoUnwrapVersion) unwrapTrackSkews(movementBoneData);
    if (countFrames) closeTrack(movementBoneData);
    return movementBoneData;
}

FrameData* DataReaderHelper::decodeFrame(const rapidjson::Value& json, _DataInfo* dataInfo) {
    DictionaryHelper* access = jsonAccess();
    auto* frameData = new FrameData();
    decodeNode(frameData, json, dataInfo);
    frameData->easing = access->getIntValue_json(json, "twE");
    frameData->displayIndex = access->getIntValue_json(json, "dI");
    // The defaults are the same pair that the XML reader uses for its ordinary blend type.
    frameData->blendFunc.src = access->getIntValue_json(json, "bd_src", 1);
    frameData->blendFunc.dst = access->getIntValue_json(json, "bd_dst", 771);
    frameData->tweened = access->getBooleanValue_json(json, "tweenFrame", true);
    frameData->eventName = jsonString(json, "evt");
    // Just one of the two fields is read; the other keeps its constructed value. An old keyframe
    // without "dr" lasts one frame.
    if (dataInfo->dataVersion < kJsonFrameIndexVersion) {
        frameData->duration = access->getIntValue_json(json, "dr", 1);
    } else {
        frameData->frameIndex = access->getIntValue_json(json, "fi");
    }
    int length = access->getArrayCount_json(json, "twEP");
    // Nothing is allocated for an empty or absent list, so the keyframe keeps its initial
    // easingValues and parameter count.
    if (length > 0) {
        frameData->easingValues = new float[size_t(length)];
        // The count goes with the values, so copies of the keyframe keep the curve.
        frameData->easingParamCount = length;
        for (int i = 0; i < length; ++i) {
            frameData->easingValues[i] = access->getFloatValueFromArray_json(json, "twEP", i);
        }
    }
    return frameData;
}

// Takes no `dataInfo`, so sizes, anchors and contours are stored as written and contentScale does
// not touch them. The anchor is read ready-made here, whereas the XML reader works it out from a
// pivot and a size.
TextureData* DataReaderHelper::decodeTexture(const rapidjson::Value& json) {
    DictionaryHelper* access = jsonAccess();
    auto* textureData = new TextureData();
    textureData->init();
    textureData->name = jsonString(json, "name");
    textureData->width = access->getFloatValue_json(json, "width");
    textureData->height = access->getFloatValue_json(json, "height");
    textureData->anchorX = access->getFloatValue_json(json, "pX");
    textureData->anchorY = access->getFloatValue_json(json, "pY");
    forEachJsonElement(json, "contour_data", [&](const rapidjson::Value& v) {
        ContourData* contourData = decodeContour(v);
        textureData->addContourData(contourData);
        contourData->release();
    });
    return textureData;
}

ContourData* DataReaderHelper::decodeContour(const rapidjson::Value& json) {
    DictionaryHelper* access = jsonAccess();
    auto* contourData = new ContourData();
    contourData->init();
    int length = access->getArrayCount_json(json, "vertex");
    // Walks backwards, so the contour is stored in the reverse of file order: A, B, C becomes C,
    // B, A. Turning the loop round would flip the winding of every polygon read from JSON.
    for (int i = length - 1; i >= 0; --i) {
        const rapidjson::Value& vertexJson = access->getSubDictionary_json(json, "vertex", i);
        stage::Vec2 vertex(access->getFloatValue_json(vertexJson, "x"), access->getFloatValue_json(vertexJson, "y"));
        contourData->addVertex(vertex);
    }
    return contourData;
}

// Shared by bones and keyframes. Both contentScale and dataVersion must be set by now. Skews and
// the sign of y are taken as they are, without the conversions the XML reader applies.
void DataReaderHelper::decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* dataInfo) {
    DictionaryHelper* access = jsonAccess();
    node->x = access->getFloatValue_json(json, "x") * dataInfo->contentScale;
    node->y = access->getFloatValue_json(json, "y") * dataInfo->contentScale;
    node->zOrder = access->getIntValue_json(json, "z");
    node->skewX = access->getFloatValue_json(json, "kX");
    node->skewY = access->getFloatValue_json(json, "kY");
    node->scaleX = access->getFloatValue_json(json, "cX", 1.0f);
    node->scaleY = access->getFloatValue_json(json, "cY", 1.0f);

    // Stays null when the node has no colour, and then neither the channels nor hasColor are
    // touched.
    const rapidjson::Value* color = nullptr;
    if (dataInfo->dataVersion >= kJsonColorMemberVersion) {
        if (access->checkObjectExist_json(json, "color")) color = &access->getSubDictionary_json(json, "color");
    } else if (access->checkObjectExist_json(json, 0)) {
        color = &access->getSubDictionary_json(json, 0);
    }
    if (color != nullptr) {
        // A colour object may name just some channels; the others count as 255. With only "a" at
        // 128 the node gets 128, 255, 255, 255.
        node->a = access->getIntValue_json(*color, "a", 255);
        node->r = access->getIntValue_json(*color, "r", 255);
        node->g = access->getIntValue_json(*color, "g", 255);
        node->b = access->getIntValue_json(*color, "b", 255);
        node->hasColor = true;
    }
}

}  // namespace editor
