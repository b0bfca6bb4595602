// The packed (".csb") armature reader.
#include <cstdlib>
#include <cstring>
#include <string>

#include "stage/editor/armature/ArmatureDisplayData.h"
#include "stage/editor/armature/DataReaderHelper.h"
#include "stage/editor/armature/ParticleDisplayData.h"
#include "stage/editor/armature/SpriteDisplayData.h"
#include "stage/editor/data/CsbLoader.h"
#include "stage/editor/data/stExpCsbNode.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/Utils.h"

namespace editor {

namespace {

// Data below this version gives each keyframe a duration ("dr"), and data from it on gives a frame
// index ("fi"). decodeMovementBone and decodeFrame must test the same limit, because one counts
// what the other reads.
constexpr float kCsbFrameIndexVersion = 0.3f;
// Tracks of data below this version go through unwrapTrackSkews once their keyframes are in.
constexpr float kCsbNoUnwrapVersion = 1.0f;
// From this version on, a node's colour is found by the member name "color". Below it, the colour
// is the node's first child.
constexpr float kCsbColorMemberVersion = 1.1f;
// The GetType result that the root and every colour node must have to be read.
constexpr int kCsbObjectType = 3;

float csbFloat(CsbLoader* loader, stExpCsbNode* node) { return stage::utils::atof(node->GetValue(loader)); }

// atoi without its undefined overflow: out-of-range texts saturate.
int csbInt(CsbLoader* loader, stExpCsbNode* node) {
    // strtoll clamps to the long long range by itself, so the two tests below also catch texts too
    // long for 64 bits. "3000000000" gives 2147483647, "12.7" gives 12, and a text without leading
    // digits gives 0.
    long long value = std::strtoll(node->GetValue(loader), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int(value);
}

// Only the exact text "1" is true; "true" or "01" reads as false.
bool csbBool(CsbLoader* loader, stExpCsbNode* node) { return std::strcmp(node->GetValue(loader), "1") == 0; }

bool csbNamed(CsbLoader* loader, stExpCsbNode* node, const char* name) {
    return std::strcmp(node->GetName(loader), name) == 0;
}

// Calls visit(child) for each child of `node`, in order.
template <class Visit>
void forEachCsbChild(CsbLoader* loader, stExpCsbNode* node, Visit visit) {
    // The children lie in one array, so a visitor gets a pointer to the element itself. A return
    // inside a visitor ends only that child's turn, like continue in a plain loop.
    int count = node->GetChildNum();
    stExpCsbNode* children = node->GetChildArray(loader);
    if (children == nullptr) return;
    for (int i = 0; i < count; ++i) visit(&children[i]);
}

// Reads four children by position into a, r, g, b when `colorNode` is an object of four.
void readCsbColor(BaseData* node, CsbLoader* loader, stExpCsbNode* colorNode) {
    // All or nothing: any other type or number of children leaves the four channels as they were.
    // Alpha comes first in the list, so "255", "10", "20", "30" sets a to 255 and r, g, b to 10,
    // 20, 30.
    if (colorNode->GetType(loader) != kCsbObjectType || colorNode->GetChildNum() != 4) return;
    stExpCsbNode* channels = colorNode->GetChildArray(loader);
    if (channels == nullptr) return;
    node->a = csbInt(loader, &channels[0]);
    node->r = csbInt(loader, &channels[1]);
    node->g = csbInt(loader, &channels[2]);
    node->b = csbInt(loader, &channels[3]);
}

}  // namespace

// Walks the root's children twice: first to decode and register armatures, animations and
// textures, then to queue the sprite sheets. The decoders share state through dataInfo:
// contentScale is set here, dataVersion by decodeArmature, and both steer how later nodes are
// read.
void DataReaderHelper::addDataFromBinaryCache(const char* fileContent, size_t length, _DataInfo* dataInfo) {
    // Stands in when the caller passes no job, so the decoders can use dataInfo without null
    // tests. Its request is null, which marks a synchronous load.
    _DataInfo local;
    if (dataInfo == nullptr) dataInfo = &local;
    // Every node accessor takes this loader, so it has to outlive the whole decoding. It must have
    // accepted the buffer before the root is asked for.
    CsbLoader loader;
    // The loader writes into the copy it was handed, so that buffer must be writable.
    if (fileContent == nullptr || !loader.ReadCsbBinBuff(const_cast<char*>(fileContent), length)) {
        stage::log("editor: packed armature \"%s\" is refused", dataInfo->filename.c_str());
        return;
    }
    stExpCsbNode* root = loader.GetRootNode();
    if (root == nullptr || root->GetType(&loader) != kCsbObjectType) {
        stage::log("editor: packed armature \"%s\" has no object at its root", dataInfo->filename.c_str());
        return;
    }
    // The job starts with a scale of 0, which would collapse every position to the origin in a
    // file that has no "content_scale".
    dataInfo->contentScale = 1.0f;
    forEachCsbChild(&loader, root, [&](stExpCsbNode* child) {
        if (csbNamed(&loader, child, "content_scale")) {
            // Positions are multiplied while they are decoded, so the scale reaches only the nodes
            // visited after this one. With "2" here, a bone read later with x "10" gets 20.
            dataInfo->contentScale = csbFloat(&loader, child);
        } else if (csbNamed(&loader, child, "armature_data")) {
            forEachCsbChild(&loader, child, [&](stExpCsbNode* n) {
                // decodeArmature gives null for an armature of fewer than four parts, so
                // registerArmature has to accept null.
                registerArmature(decodeArmature(&loader, n, dataInfo), dataInfo);
            });
        } else if (csbNamed(&loader, child, "animation_data")) {
            forEachCsbChild(&loader, child, [&](stExpCsbNode* n) {
                // Keyframes are read by the dataVersion that the last decoded armature left in
                // dataInfo. If no armature came before, the job's initial version applies.
                registerAnimation(decodeAnimation(&loader, n, dataInfo), dataInfo);
            });
        } else if (csbNamed(&loader, child, "texture_data")) {
            forEachCsbChild(&loader, child, [&](stExpCsbNode* n) {
                registerTexture(decodeTexture(&loader, n), dataInfo);
            });
        }
    });

    // The separate second pass puts the sheets after all registrations, wherever
    // "config_file_path" stands among the root's children.
    if (!sheetsWanted(dataInfo)) return;
    forEachCsbChild(&loader, root, [&](stExpCsbNode* child) {
        if (!csbNamed(&loader, child, "config_file_path")) return;
        forEachCsbChild(&loader, child, [&](stExpCsbNode* n) { addSheet(n->GetValue(&loader), dataInfo); });
    });
}

// Reads its parts by position, not by name: 1 is the version, 2 the name and 3 the bone list,
// while part 0 is not read. That is why fewer than four parts are refused. Returns a new object or
// null.
ArmatureData* DataReaderHelper::decodeArmature(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo) {
    stExpCsbNode* children = node->GetChildArray(loader);
    if (node->GetChildNum() < 4 || children == nullptr) {
        stage::log("editor: packed armature \"%s\" has an armature of %d parts; left out",
                   dataInfo->filename.c_str(), node->GetChildNum());
        return nullptr;
    }
    auto* armatureData = new ArmatureData();
    armatureData->init();
    // Must come before the bones: decodeNode picks the colour layout by dataVersion. The value
    // stays in the job for the animations that follow.
    dataInfo->dataVersion = armatureData->version = csbFloat(loader, &children[1]);
    armatureData->name = children[2].GetValue(loader);
    forEachCsbChild(loader, &children[3], [&](stExpCsbNode* n) {
        BoneData* boneData = decodeBone(loader, n, dataInfo);
        armatureData->addBoneData(boneData);
        // Gives up the reference that came with new, leaving the bone to the armature that was
        // just handed it. The other child lists in these decoders follow the same create, add,
        // release order.
        boneData->release();
    });
    return armatureData;
}

BoneData* DataReaderHelper::decodeBone(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo) {
    auto* boneData = new BoneData();
    boneData->init();
    // Fills the transform and colour from the same children that the loop below walks again for
    // the name, parent and displays. Names that neither walk knows are passed over.
    decodeNode(boneData, loader, node, dataInfo);
    forEachCsbChild(loader, node, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "name")) {
            boneData->name = child->GetValue(loader);
        } else if (csbNamed(loader, child, "parent")) {
            boneData->parent = child->GetValue(loader);
        } else if (csbNamed(loader, child, "display_data")) {
            forEachCsbChild(loader, child, [&](stExpCsbNode* n) {
                DisplayData* displayData = decodeBoneDisplay(loader, n, dataInfo);
                // A refused display is left out, and the rest of the list is still read.
                if (displayData == nullptr) return;
                boneData->addDisplayData(displayData);
                displayData->release();
            });
        }
    });
    return boneData;
}

// Depends on child order: 0 is the name, 1 must be "displayType", and 2 is the skin list of a
// sprite. Null means the display is refused, and the caller must test for it.
DisplayData* DataReaderHelper::decodeBoneDisplay(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo) {
    int count = node->GetChildNum();
    stExpCsbNode* children = node->GetChildArray(loader);
    if (count < 2 || children == nullptr || !csbNamed(loader, &children[1], "displayType")) return nullptr;
    int displayType = csbInt(loader, &children[1]);
    DisplayData* displayData = nullptr;
    switch (displayType) {
        case DISPLAY_SPRITE: {
            // The skin lies two levels down: child 2 is a list and its first element holds the
            // keys. Further elements are not read. The count is tested first because a display may
            // have just two children.
            stExpCsbNode* skinList = count > 2 ? &children[2] : nullptr;
            stExpCsbNode* skin = skinList != nullptr && skinList->GetChildNum() > 0 ? skinList->GetChildArray(loader)
                                                                                    : nullptr;
            if (skin == nullptr) {
                stage::log("editor: packed armature \"%s\" has a sprite display without a skin; left out",
                           dataInfo->filename.c_str());
                return nullptr;
            }
            auto* sprite = new SpriteDisplayData();
            sprite->name = children[0].GetValue(loader);
            // Only the offsets are lengths, so only they take the content scale. With a scale of
            // 2, x "5" becomes 10 while cX "1.5" stays 1.5.
            forEachCsbChild(loader, skin, [&](stExpCsbNode* key) {
                if (csbNamed(loader, key, "x")) {
                    sprite->skin.x = csbFloat(loader, key) * dataInfo->contentScale;
                } else if (csbNamed(loader, key, "y")) {
                    sprite->skin.y = csbFloat(loader, key) * dataInfo->contentScale;
                } else if (csbNamed(loader, key, "cX")) {
                    sprite->skin.scaleX = csbFloat(loader, key);
                } else if (csbNamed(loader, key, "cY")) {
                    sprite->skin.scaleY = csbFloat(loader, key);
                } else if (csbNamed(loader, key, "kX")) {
                    sprite->skin.skewX = csbFloat(loader, key);
                } else if (csbNamed(loader, key, "kY")) {
                    sprite->skin.skewY = csbFloat(loader, key);
                }
            });
            displayData = sprite;
            break;
        }
        case DISPLAY_ARMATURE:
            displayData = new ArmatureDisplayData();
            displayData->name = children[0].GetValue(loader);
            break;
        case DISPLAY_PARTICLE:
            displayData = new ParticleDisplayData();
            // The plist is looked up by name among all children, and the last match wins. The name
            // becomes a path: base path "fx/" and "fire.plist" give "fx/fire.plist".
            for (int i = 0; i < count; ++i) {
                if (csbNamed(loader, &children[i], "plist")) {
                    displayData->name = dataInfo->basePath + children[i].GetValue(loader);
                }
            }
            break;
        // An unknown type still yields a display, a sprite with default values, instead of null.
        default: displayData = new SpriteDisplayData(); break;
    }
    // Set for every kind after the switch, so an unknown number from the file is kept as it was
    // read.
    displayData->displayType = displayType;
    return displayData;
}

AnimationData* DataReaderHelper::decodeAnimation(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo) {
    auto* aniData = new AnimationData();
    forEachCsbChild(loader, node, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "name")) {
            aniData->name = child->GetValue(loader);
        } else if (csbNamed(loader, child, "mov_data")) {
            forEachCsbChild(loader, child, [&](stExpCsbNode* n) {
                MovementData* movementData = decodeMovement(loader, n, dataInfo);
                aniData->addMovement(movementData);
                movementData->release();
            });
        }
    });
    return aniData;
}

MovementData* DataReaderHelper::decodeMovement(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo) {
    auto* movementData = new MovementData();
    // Holds for a movement that has no "sc" key.
    movementData->scale = 1.0f;
    forEachCsbChild(loader, node, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "name")) {
            movementData->name = child->GetValue(loader);
        } else if (csbNamed(loader, child, "lp")) {
            movementData->loop = csbBool(loader, child);
        } else if (csbNamed(loader, child, "drTW")) {
            movementData->tweenFrames = csbInt(loader, child);
        } else if (csbNamed(loader, child, "to")) {
            movementData->transitionFrames = csbInt(loader, child);
        } else if (csbNamed(loader, child, "dr")) {
            // Here "dr" is the length of the whole movement; in decodeFrame the same key is the
            // duration of one keyframe.
            movementData->duration = csbInt(loader, child);
        } else if (csbNamed(loader, child, "sc")) {
            movementData->scale = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "twE")) {
            movementData->easing = csbInt(loader, child);
        } else if (csbNamed(loader, child, "mov_bone_data")) {
            forEachCsbChild(loader, child, [&](stExpCsbNode* n) {
                MovementBoneData* track = decodeMovementBone(loader, n, dataInfo);
                movementData->addMovementBoneData(track);
                track->release();
            });
        }
    });
    return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(CsbLoader* loader, stExpCsbNode* node,
                                                       _DataInfo* dataInfo) {
    auto* movementBoneData = new MovementBoneData();
    movementBoneData->init();
    // Taken from the version once per track and passed to appendTrackFrame, so that all keyframes
    // of a track are treated alike.
    bool countFrames = dataInfo->dataVersion < kCsbFrameIndexVersion;
    forEachCsbChild(loader, node, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "name")) {
            movementBoneData->boneName = child->GetValue(loader);
        } else if (csbNamed(loader, child, "dl")) {
            movementBoneData->delay = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "frame_data")) {
            forEachCsbChild(loader, child, [&](stExpCsbNode* n) {
                FrameData* frameData = decodeFrame(loader, n, dataInfo);
                appendTrackFrame(movementBoneData, frameData, countFrames);
                frameData->release();
            });
        }
    });
    // Both steps work on the finished track, so they wait until every child has been visited.
    // Version 0.2 runs both, 0.5 only the unwrapping, and 1.0 neither.
    if (dataInfo->dataVersion < kCsbNoUnwrapVersion) unwrapTrackSkews(movementBoneData);
    if (countFrames) closeTrack(movementBoneData);
    return movementBoneData;
}

FrameData* DataReaderHelper::decodeFrame(CsbLoader* loader, stExpCsbNode* node, _DataInfo* dataInfo) {
    auto* frameData = new FrameData();
    // Reads the transform and colour a keyframe shares with a bone; the loop below adds what only
    // keyframes have.
    decodeNode(frameData, loader, node, dataInfo);
    bool countFrames = dataInfo->dataVersion < kCsbFrameIndexVersion;
    forEachCsbChild(loader, node, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "twE")) {
            frameData->easing = csbInt(loader, child);
        } else if (csbNamed(loader, child, "dI")) {
            frameData->displayIndex = csbInt(loader, child);
        } else if (csbNamed(loader, child, "bd_src")) {
            // The text passes through a signed int first, so values above 2147483647 saturate
            // before the cast.
            frameData->blendFunc.src = uint32_t(csbInt(loader, child));
        } else if (csbNamed(loader, child, "bd_dst")) {
            frameData->blendFunc.dst = uint32_t(csbInt(loader, child));
        } else if (csbNamed(loader, child, "tweenFrame")) {
            frameData->tweened = csbBool(loader, child);
        } else if (csbNamed(loader, child, "evt")) {
            frameData->eventName = child->GetValue(loader);
        } else if (csbNamed(loader, child, "dr")) {
            // Of "dr" and "fi", only the key that fits the data version is taken. The other is
            // recognised but ignored, so the field it would set keeps its default.
            if (countFrames) frameData->duration = csbInt(loader, child);
        } else if (csbNamed(loader, child, "fi")) {
            if (!countFrames) frameData->frameIndex = csbInt(loader, child);
        } else if (csbNamed(loader, child, "twEP")) {
            int count = child->GetChildNum();
            stExpCsbNode* values = child->GetChildArray(loader);
            // A repeated "twEP" replaces the earlier curve. Pointer and count are cleared
            // together, so an empty list leaves no stale pointer and no count without values. The
            // array must come from new[] to match this delete[].
            delete[] frameData->easingValues;
            frameData->easingValues = nullptr;
            frameData->easingParamCount = 0;
            if (count > 0 && values != nullptr) {
                frameData->easingValues = new float[size_t(count)];
                // The count goes with the values, so copies of the keyframe keep the curve.
                frameData->easingParamCount = count;
                for (int i = 0; i < count; ++i) frameData->easingValues[i] = csbFloat(loader, &values[i]);
            }
        }
    });
    return frameData;
}

// Takes no job, so sizes and contours are stored as written, without the content scale or any
// version test.
TextureData* DataReaderHelper::decodeTexture(CsbLoader* loader, stExpCsbNode* node) {
    auto* textureData = new TextureData();
    textureData->init();
    forEachCsbChild(loader, node, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "name")) {
            textureData->name = child->GetValue(loader);
        } else if (csbNamed(loader, child, "width")) {
            textureData->width = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "height")) {
            textureData->height = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "pX")) {
            textureData->anchorX = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "pY")) {
            textureData->anchorY = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "contour_data")) {
            forEachCsbChild(loader, child, [&](stExpCsbNode* n) {
                ContourData* contourData = decodeContour(loader, n);
                textureData->addContourData(contourData);
                contourData->release();
            });
        }
    });
    return textureData;
}

// Uses only the first child named "vertex". A contour without one is returned with no vertices
// added, not as null.
ContourData* DataReaderHelper::decodeContour(CsbLoader* loader, stExpCsbNode* node) {
    auto* contourData = new ContourData();
    contourData->init();
    int count = node->GetChildNum();
    stExpCsbNode* children = node->GetChildArray(loader);
    for (int i = 0; children != nullptr && i < count; ++i) {
        if (!csbNamed(loader, &children[i], "vertex")) continue;
        stExpCsbNode* vertexList = &children[i];
        int vertexCount = vertexList->GetChildNum();
        stExpCsbNode* vertices = vertexList->GetChildArray(loader);
        // Runs from the last vertex to the first, so a file listing A, B, C adds C, B, A. A vertex
        // with fewer than two coordinates is skipped and the others are kept.
        for (int v = vertexCount - 1; vertices != nullptr && v >= 0; --v) {
            stExpCsbNode* coordinates = vertices[v].GetChildArray(loader);
            if (vertices[v].GetChildNum() < 2 || coordinates == nullptr) continue;
            stage::Vec2 vertex(csbFloat(loader, &coordinates[0]), csbFloat(loader, &coordinates[1]));
            contourData->addVertex(vertex);
        }
        // Ends the search at the first "vertex" list, even if it was empty.
        break;
    }
    return contourData;
}

// Fills the fields that bones and keyframes share. dataInfo must already hold the content scale
// and data version, since both are applied here. Keys that are absent leave their fields
// untouched.
void DataReaderHelper::decodeNode(BaseData* node, CsbLoader* loader, stExpCsbNode* nodeInstance,
                                  _DataInfo* dataInfo) {
    bool colorMember = dataInfo->dataVersion >= kCsbColorMemberVersion;
    forEachCsbChild(loader, nodeInstance, [&](stExpCsbNode* child) {
        if (csbNamed(loader, child, "x")) {
            // Only x and y take the content scale; skews and scale factors are stored as read.
            node->x = csbFloat(loader, child) * dataInfo->contentScale;
        } else if (csbNamed(loader, child, "y")) {
            node->y = csbFloat(loader, child) * dataInfo->contentScale;
        } else if (csbNamed(loader, child, "z")) {
            node->zOrder = csbInt(loader, child);
        } else if (csbNamed(loader, child, "kX")) {
            node->skewX = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "kY")) {
            node->skewY = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "cX")) {
            node->scaleX = csbFloat(loader, child);
        } else if (csbNamed(loader, child, "cY")) {
            node->scaleY = csbFloat(loader, child);
        } else if (colorMember && csbNamed(loader, child, "color")) {
            readCsbColor(node, loader, child);
            node->hasColor = true;
        }
    });
    // Old layout: the colour has no name to look for, so the first child is taken if it has
    // children of its own. A plain value in first place, such as "x", has none and leaves the
    // colour alone. Version 1.0 data comes through here, while 1.5 data is handled in the loop
    // above.
    if (!colorMember && nodeInstance->GetChildNum() > 0) {
        stExpCsbNode* first = nodeInstance->GetChildArray(loader);
        if (first != nullptr && first->GetChildNum() > 0) {
            readCsbColor(node, loader, first);
            node->hasColor = true;
        }
    }
}

}  // namespace editor
