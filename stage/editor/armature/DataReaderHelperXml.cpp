// The XML armature reader.
#include <cstring>
#include <string>

#include <tinyxml2.h>

#include "stage/editor/armature/ArmatureDataManager.h"
#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/DataReaderHelper.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/armature/TransformHelp.h"
#include "stage/foundation/Log.h"

using tinyxml2::XMLElement;

namespace editor {

namespace {

constexpr float kXmlDegreesToRadians = 0.017453292f;
// From this version on, positions and pivots carry the engine's own key names.
constexpr float kXmlStageKeysVersion = 2.0f;

// Depends on xmlVersion, so the root's version has to be read before any element that uses these
// keys. For "x" and "stage_x", version 1.4 reads "x" and version 2.0 reads "stage_x".
const char* xmlKey(const DataReaderHelper::_DataInfo* info, const char* oldKey, const char* stageKey) {
    return info->xmlVersion >= kXmlStageKeysVersion ? stageKey : oldKey;
}

// "NaN" is linear, 2 is stored as 3; absent or not an integer keeps `easing`.
void readXmlEasing(const XMLElement* element, int& easing) {
    const char* text = element->Attribute("twE");
    if (text == nullptr) return;
    // Tested before the integer query, which would fail on this text and leave the old easing in
    // place instead of setting 0.
    if (std::strcmp(text, "NaN") == 0) {
        easing = 0;
        return;
    }
    int value = 0;
    if (element->QueryIntAttribute("twE", &value) != tinyxml2::XML_SUCCESS) return;
    easing = value == 2 ? 3 : value;
}

// An absent attribute leaves `out` as it was, while one that is present but empty clears it. This
// differs from the JSON helper, which returns an empty string in both cases.
void readXmlString(const XMLElement* element, const char* key, std::string& out) {
    if (const char* text = element->Attribute(key)) out = text;
}

// The pose of a parent keyframe: position and skews only.
void readXmlParentPose(const XMLElement* frameXML, const DataReaderHelper::_DataInfo* info, BaseData& pose) {
    // A tinyxml2 query writes its target only when it succeeds, so a missing x leaves the pose's
    // default.
    frameXML->QueryFloatAttribute(xmlKey(info, "x", "stage_x"), &pose.x);
    // Goes through a local because the sign has to be flipped, and only a value that was really
    // read may be flipped. These conversions must match those in decodeFrame, or child and parent
    // would be combined in different spaces.
    float y = 0.0f;
    if (frameXML->QueryFloatAttribute(xmlKey(info, "y", "stage_y"), &y) == tinyxml2::XML_SUCCESS) pose.y = -y;
    float skew = 0.0f;
    if (frameXML->QueryFloatAttribute("kX", &skew) == tinyxml2::XML_SUCCESS) pose.skewX = skew * kXmlDegreesToRadians;
    if (frameXML->QueryFloatAttribute("kY", &skew) == tinyxml2::XML_SUCCESS) pose.skewY = skew * -kXmlDegreesToRadians;
}

}  // namespace

// Reads the version, then walks armatures, animations and the texture atlas, decoding each element
// and registering the result. Going down the animation side, decodeMovement pairs a bone's track
// with its parent's track, decodeMovementBone finds the parent keyframe in force at each moment,
// and decodeFrame uses it to make the pose relative to the parent. A null `info` is replaced by a
// local one for the length of this call.
void DataReaderHelper::addDataFromCache(const std::string& text, _DataInfo* info) {
    _DataInfo local;
    if (info == nullptr) info = &local;
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str()) != tinyxml2::XML_SUCCESS) {
        // What parsed before the fault is still read.
        stage::log("editor: armature XML \"%s\" does not parse (%s)", info->filename.c_str(), document.ErrorStr());
    }
    XMLElement* root = document.FirstChildElement();
    // Text without a root element registers nothing.
    if (root == nullptr) return;
    // Has to come before the sections, as xmlKey chooses attribute names by it. A root without a
    // version keeps the value already in `info`.
    root->QueryFloatAttribute("version", &info->xmlVersion);

    // Each section is optional; a file may hold just animations or just an atlas.
    if (XMLElement* armaturesXML = root->FirstChildElement("armatures")) {
        for (XMLElement* e = armaturesXML->FirstChildElement("armature"); e; e = e->NextSiblingElement("armature")) {
            registerArmature(decodeArmature(e, info), info);
        }
    }
    if (XMLElement* animationsXML = root->FirstChildElement("animations")) {
        for (XMLElement* e = animationsXML->FirstChildElement("animation"); e;
             e = e->NextSiblingElement("animation")) {
            registerAnimation(decodeAnimation(e, info), info);
        }
    }
    if (XMLElement* atlasXML = root->FirstChildElement("TextureAtlas")) {
        for (XMLElement* e = atlasXML->FirstChildElement("SubTexture"); e; e = e->NextSiblingElement("SubTexture")) {
            registerTexture(decodeTexture(e, info), info);
        }
    }
}

ArmatureData* DataReaderHelper::decodeArmature(XMLElement* armatureXML, _DataInfo* info) {
    auto* armatureData = new ArmatureData();
    armatureData->init();
    readXmlString(armatureXML, "name", armatureData->name);
    for (XMLElement* boneXML = armatureXML->FirstChildElement("b"); boneXML;
         boneXML = boneXML->NextSiblingElement("b")) {
        // Bones are matched by name, both as parents and by the tracks of a movement, so one
        // without a name is dropped. The rest of the armature is still read.
        if (boneXML->Attribute("name") == nullptr) {
            stage::log("editor: armature \"%s\" has a bone without a name; skipped", armatureData->name.c_str());
            continue;
        }
        BoneData* boneData = decodeBone(boneXML, nullptr, info);
        armatureData->addBoneData(boneData);
        boneData->release();
    }
    return armatureData;
}

// Reads the name, parent, draw order and displays. Unlike the JSON reader it takes no position,
// scale, skew or colour for the bone itself.
BoneData* DataReaderHelper::decodeBone(XMLElement* boneXML, XMLElement* /*parentXML*/, _DataInfo* info) {
    auto* boneData = new BoneData();
    boneData->init();
    readXmlString(boneXML, "name", boneData->name);
    readXmlString(boneXML, "parent", boneData->parent);
    boneXML->QueryIntAttribute("z", &boneData->zOrder);
    for (XMLElement* displayXML = boneXML->FirstChildElement("d"); displayXML;
         displayXML = displayXML->NextSiblingElement("d")) {
        DisplayData* displayData = decodeBoneDisplay(displayXML, info);
        boneData->addDisplayData(displayData);
        displayData->release();
    }
    return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(XMLElement* displayXML, _DataInfo* info) {
    // A particle display is written as in the JSON encoding: its type and its property
    // list beside the file.
    int displayType = DISPLAY_SPRITE;
    displayXML->QueryIntAttribute("displayType", &displayType);
    // Handled first and returned early, because a particle takes its name from the property list
    // and not from the "name" attribute read below.
    if (displayType == DISPLAY_PARTICLE) {
        auto* particle = new ParticleDisplayData();
        std::string plist;
        readXmlString(displayXML, "plist", plist);
        particle->name = info->basePath + plist;
        return particle;
    }
    // Between a sprite and an armature this attribute decides, not displayType. Absent or zero
    // means a sprite, and any other integer an armature.
    int isArmature = 0;
    displayXML->QueryIntAttribute("isArmature", &isArmature);
    DisplayData* displayData;
    if (isArmature == 0) {
        displayData = new SpriteDisplayData();
    } else {
        displayData = new ArmatureDisplayData();
    }
    readXmlString(displayXML, "name", displayData->name);
    return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(XMLElement* animationXML, _DataInfo* info) {
    auto* aniData = new AnimationData();
    readXmlString(animationXML, "name", aniData->name);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    // Looked up by the animation's own name, so an animation and its armature must share one. The
    // armature supplies the parent links that the tracks need.
    ArmatureData* armatureData = manager->acquireArmatureData(aniData->name);
    if (armatureData == nullptr) {
        stage::log("editor: animation \"%s\" has no armature; its tracks are read as they stand",
                   aniData->name.c_str());
    }
    for (XMLElement* movementXML = animationXML->FirstChildElement("mov"); movementXML;
         movementXML = movementXML->NextSiblingElement("mov")) {
        MovementData* movementData = decodeMovement(movementXML, armatureData, info);
        aniData->addMovement(movementData);
        movementData->release();
    }
    // Balances acquireArmatureData. It comes after the loop because the movements use the
    // armature's bones while they are decoded.
    if (armatureData != nullptr) armatureData->release();
    return aniData;
}

MovementData* DataReaderHelper::decodeMovement(XMLElement* movementXML, ArmatureData* armatureData,
                                               _DataInfo* info) {
    auto* movementData = new MovementData();
    readXmlString(movementXML, "name", movementData->name);
    // The numbers are queried straight into the fields, so an absent or malformed attribute keeps
    // the default set by the constructor.
    movementXML->QueryIntAttribute("dr", &movementData->duration);
    movementXML->QueryIntAttribute("to", &movementData->transitionFrames);
    movementXML->QueryIntAttribute("drTW", &movementData->tweenFrames);
    // Read as an integer, so any nonzero value loops. Without "lp" the movement keeps its default
    // loop setting.
    int loop = 0;
    if (movementXML->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) movementData->loop = loop != 0;
    readXmlEasing(movementXML, movementData->easing);

    XMLElement* movBoneXml = movementXML->FirstChildElement("b");
    while (movBoneXml) {
        const char* boneName = movBoneXml->Attribute("name");
        if (boneName == nullptr) {
            stage::log("editor: movement \"%s\" has a track without a bone name; skipped",
                       movementData->name.c_str());
            movBoneXml = movBoneXml->NextSiblingElement("b");
            continue;
        }
        // The first track for a bone wins; a later one with the same name is not decoded.
        if (movementData->getMovementBoneData(boneName) != nullptr) {
            // A repeated bone: the walk goes on with the next element of any name.
            movBoneXml = movBoneXml->NextSiblingElement();
            continue;
        }
        // Stays null when there is no armature or it lacks this bone. Then no parent is searched
        // for and the keyframes keep the poses written in the file.
        BoneData* boneData = armatureData ? armatureData->getBoneData(boneName) : nullptr;
        XMLElement* parentXml = nullptr;
        if (boneData != nullptr && !boneData->parent.empty()) {
            // Searches from the first track each time, since a parent's track may stand after its
            // child's. If the parent has no track in this movement, parentXml stays null and the
            // child is not converted.
            for (XMLElement* e = movementXML->FirstChildElement("b"); e; e = e->NextSiblingElement("b")) {
                const char* name = e->Attribute("name");
                if (name != nullptr && boneData->parent == name) {
                    parentXml = e;
                    break;
                }
            }
        }
        MovementBoneData* moveBoneData = decodeMovementBone(movBoneXml, parentXml, boneData, info);
        movementData->addMovementBoneData(moveBoneData);
        moveBoneData->release();
        movBoneXml = movBoneXml->NextSiblingElement("b");
    }
    return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml,
                                                       BoneData* boneData, _DataInfo* info) {
    auto* movBoneData = new MovementBoneData();
    movBoneData->init();
    movBoneXml->QueryFloatAttribute("sc", &movBoneData->scale);
    float delay = 0.0f;
    if (movBoneXml->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS) {
        // A positive delay is stored one lower, while zero and negative delays pass unchanged: 1
        // becomes 0, 0.25 becomes -0.75, and -0.5 stays -0.5.
        movBoneData->delay = delay > 0.0f ? delay - 1.0f : delay;
    }
    readXmlString(movBoneXml, "name", movBoneData->boneName);

    // Holds the parent's raw elements and not its decoded keyframes. Those poses are still as
    // written in the file, so the result does not depend on which track is decoded first.
    std::vector<XMLElement*> parentFrames;
    if (parentXml != nullptr) {
        for (XMLElement* e = parentXml->FirstChildElement("f"); e; e = e->NextSiblingElement("f")) {
            parentFrames.push_back(e);
        }
    }

    // Frame totals in 64 bits: durations come from outside and may be huge.
    long long totalDuration = 0;
    size_t parentIndex = 0;
    long long parentStart = 0;
    long long parentDuration = 0;
    XMLElement* parentFrameXML = nullptr;
    for (XMLElement* frameXML = movBoneXml->FirstChildElement("f"); frameXML;
         frameXML = frameXML->NextSiblingElement("f")) {
        if (!parentFrames.empty()) {
            // Moves on to the parent keyframe whose span holds the child's start. With parent
            // durations 5 and 10, a child starting at 7 rejects the span 0 to 5 and stops at 5 to
            // 15. The position is kept between child keyframes, so both tracks are walked once. A
            // child that starts beyond the parent's end stays with the last parent keyframe.
            while (parentIndex < parentFrames.size() &&
                   !(parentFrameXML != nullptr && parentStart <= totalDuration &&
                     totalDuration < parentStart + parentDuration)) {
                parentStart += parentDuration;
                parentFrameXML = parentFrames[parentIndex];
                int duration = 0;
                if (parentFrameXML->QueryIntAttribute("dr", &duration) == tinyxml2::XML_SUCCESS) {
                    parentDuration = duration;
                }
                ++parentIndex;
            }
        }
        FrameData* frameData = decodeFrame(frameXML, parentFrameXML, boneData, info);
        // The index is the sum of the durations before this keyframe, so it is set before the
        // total grows. Durations 3, 4 and 5 give indices 0, 3 and 7 and a track duration of 12.
        frameData->frameIndex = int(totalDuration);
        totalDuration += frameData->duration;
        movBoneData->duration = float(totalDuration);
        movBoneData->addFrameData(frameData);
        frameData->release();
    }

    // Both steps need the complete track with its parent-relative skews. They run for every XML
    // track, whereas the JSON reader makes them depend on the data version.
    unwrapTrackSkews(movBoneData);
    closeTrack(movBoneData);
    return movBoneData;
}

// Fills the keyframe from its own attributes first and converts it against the parent last,
// because the conversion needs the finished position and skews.
FrameData* DataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml, BoneData* /*boneData*/,
                                         _DataInfo* info) {
    auto* frameData = new FrameData();
    readXmlString(frameXML, "mov", frameData->movementName);
    readXmlString(frameXML, "evt", frameData->eventName);
    readXmlString(frameXML, "sd", frameData->soundName);
    readXmlString(frameXML, "sdE", frameData->soundEffectName);
    bool tweened = true;
    if (frameXML->QueryBoolAttribute("tweenFrame", &tweened) == tinyxml2::XML_SUCCESS) frameData->tweened = tweened;

    frameXML->QueryFloatAttribute(xmlKey(info, "x", "stage_x"), &frameData->x);
    float y = 0.0f;
    // XML positions have y pointing the other way, so y is negated on reading; a y of 30 is stored
    // as -30.
    if (frameXML->QueryFloatAttribute(xmlKey(info, "y", "stage_y"), &y) == tinyxml2::XML_SUCCESS) frameData->y = -y;
    frameXML->QueryFloatAttribute("cX", &frameData->scaleX);
    frameXML->QueryFloatAttribute("cY", &frameData->scaleY);
    float skew = 0.0f;
    if (frameXML->QueryFloatAttribute("kX", &skew) == tinyxml2::XML_SUCCESS) {
        // Skews are written in degrees and kept in radians, and kY also changes sign: 90 gives
        // about 1.571 for skewX and -1.571 for skewY.
        frameData->skewX = skew * kXmlDegreesToRadians;
    }
    if (frameXML->QueryFloatAttribute("kY", &skew) == tinyxml2::XML_SUCCESS) {
        frameData->skewY = skew * -kXmlDegreesToRadians;
    }
    // decodeMovementBone adds this duration to its running total, so it decides where the
    // following keyframes start.
    frameXML->QueryIntAttribute("dr", &frameData->duration);
    frameXML->QueryIntAttribute("dI", &frameData->displayIndex);
    frameXML->QueryIntAttribute("z", &frameData->zOrder);
    frameXML->QueryFloatAttribute("twR", &frameData->extraTurns);

    int blendType = 0;
    // A missing type stays 0 and takes the default pair, as does any number without a case of its
    // own.
    frameXML->QueryIntAttribute("bd", &blendType);
    switch (blendType) {
        case 3: frameData->blendFunc = {774, 771}; break;
        case 5: frameData->blendFunc = {1, 769}; break;
        case 8: frameData->blendFunc = {770, 1}; break;
        default: frameData->blendFunc = {1, 771}; break;
    }

    if (XMLElement* colorXML = frameXML->FirstChildElement("colorTransform")) {
        int offsets[4] = {100, 100, 100, 100};
        int multipliers[4] = {0, 0, 0, 0};
        const char* offsetKeys[4] = {"a", "r", "g", "b"};
        const char* multiplierKeys[4] = {"aM", "rM", "gM", "bM"};
        // Runs in parallel with the two key lists: index i must mean the same channel in all
        // three, in the order a, r, g, b.
        int* channels[4] = {&frameData->a, &frameData->r, &frameData->g, &frameData->b};
        for (int i = 0; i < 4; ++i) {
            colorXML->QueryIntAttribute(offsetKeys[i], &offsets[i]);
            colorXML->QueryIntAttribute(multiplierKeys[i], &multipliers[i]);
            // Clamped in double: a file's value cannot overflow the int.
            double value = multipliers[i] * 2.55 + offsets[i];
            if (value > 2147483647.0) value = 2147483647.0;
            if (value < -2147483648.0) value = -2147483648.0;
            *channels[i] = int(value);
        }
        // Set only when the element exists, so a keyframe without a colour transform is not marked
        // as coloured.
        frameData->hasColor = true;
    }

    readXmlEasing(frameXML, frameData->easing);

    // Null for a root bone, for a bone without a known armature, and for a parent without
    // keyframes. In those cases the pose stays as read.
    if (parentFrameXml != nullptr) {
        // Starts from defaults and receives only a position and skews, so the parent's scale in
        // the file has no part in the conversion.
        BaseData parentPose;
        readXmlParentPose(parentFrameXml, info, parentPose);
        // Rewrites the keyframe in place, so it must run just once for each keyframe.
        TransformHelp::transformFromParent(*frameData, parentPose);
    }
    return frameData;
}

TextureData* DataReaderHelper::decodeTexture(XMLElement* textureXML, _DataInfo* info) {
    auto* textureData = new TextureData();
    textureData->init();
    readXmlString(textureXML, "name", textureData->name);
    float px = 0.0f, py = 0.0f, width = 0.0f, height = 0.0f;
    // The pivot's key names change with the file version, while "width" and "height" are the same
    // in all versions.
    textureXML->QueryFloatAttribute(xmlKey(info, "pX", "stage_pX"), &px);
    textureXML->QueryFloatAttribute(xmlKey(info, "pY", "stage_pY"), &py);
    textureXML->QueryFloatAttribute("width", &width);
    textureXML->QueryFloatAttribute("height", &height);
    // A zero or negative size keeps the centred anchor rather than dividing by it.
    if (width > 0.0f) textureData->anchorX = px / width;
    // Measured from the opposite edge, in line with the flipped y axis: a height of 100 with a
    // pivot of 25 gives 0.75. On the x axis, a width of 200 with a pivot of 50 gives 0.25.
    if (height > 0.0f) textureData->anchorY = (height - py) / height;

    for (XMLElement* contourXML = textureXML->FirstChildElement("con"); contourXML;
         contourXML = contourXML->NextSiblingElement("con")) {
        ContourData* contourData = decodeContour(contourXML, info);
        textureData->addContourData(contourData);
        contourData->release();
    }
    return textureData;
}

// Keeps the vertices in document order, unlike the JSON reader, which stores them reversed.
ContourData* DataReaderHelper::decodeContour(XMLElement* contourXML, _DataInfo* /*info*/) {
    auto* contourData = new ContourData();
    contourData->init();
    for (XMLElement* vertexXML = contourXML->FirstChildElement("con_vt"); vertexXML;
         vertexXML = vertexXML->NextSiblingElement("con_vt")) {
        stage::Vec2 vertex;
        vertexXML->QueryFloatAttribute("x", &vertex.x);
        vertexXML->QueryFloatAttribute("y", &vertex.y);
        // Flipped like the y of a keyframe, so outlines and poses share one axis direction. A
        // vertex without a y keeps the vector's default.
        vertex.y = -vertex.y;
        contourData->addVertex(vertex);
    }
    return contourData;
}

}  // namespace editor
