/*
 * Turns the property entries of a node record into calls on that node. After loadNode() has made
 * the node, parseProperties() walks the entries and parseProperty() picks a parse function by type
 * code, then gives the value to the handler for that type. Subclasses override createNode() and
 * the handlers; the base handlers set the common node properties, keep spare float, integer, check
 * and string values as custom properties, and log the rest. Entries carry no length, so each value
 * must be read in full, even one that will not be applied, or the next entry starts at the wrong
 * byte.
 */
#include "stage/builder/NodeLoader.h"

#include "stage/builder/BlockData.h"
#include "stage/builder/SBFile.h"
#include "stage/foundation/Log.h"
#include "stage/foundation/__Array.h"
#include "stage/foundation/__String.h"
#include "stage/renderer/Texture2D.h"
#include "stage/renderer/TextureCache.h"
#include "stage/scene/Director.h"
#include "stage/scene/Node.h"
#include "stage/scene/SpriteFrame.h"
#include "stage/scene/SpriteFrameCache.h"
#include "stage/actions/AnimationCache.h"

#include <memory>
#include <new>

namespace builder {

using PropertyType = SBReader::PropertyType;

// Returns an autoreleased loader, or null when allocation fails; a caller that wants to keep it
// must retain it.
NodeLoader* NodeLoader::loader() {
    auto* made = new (std::nothrow) NodeLoader();
    if (made) made->autorelease();
    return made;
}

// Must run before parseProperties() for each record: the handlers add to _customProperties, and a
// loader used for a second node would otherwise still hold the first one's values. The result is
// whatever createNode() gave, null included.
stage::Node* NodeLoader::loadNode(stage::Node* parent, SBReader* reader) {
    stage::Node* node = createNode(parent, reader);
    _customProperties.clear();
    return node;
}

stage::Node* NodeLoader::createNode(stage::Node* /*parent*/, SBReader* /*reader*/) { return stage::Node::create(); }

void NodeLoader::logUnexpectedProperty(const char* propertyName) const {
    stage::log("Unexpected property: '%s'!\n", propertyName);
}

// Reads the two counts and then the entries, regular ones first and extra ones after. Returns
// false as soon as the stream cannot be followed any further; properties handled up to then stay
// applied.
bool NodeLoader::parseProperties(stage::Node* node, stage::Node* parent, SBReader* reader) {
    int regular = reader->readInt(false);
    int extra = reader->readInt(false);
    // An entry takes at least its type, name and platform bytes.
    if (!reader->checkCount(regular, 3) || !reader->checkCount(extra, 3) ||
        !reader->checkCount(regular + extra, 3))
        return false;
    // The index alone tells the two kinds apart: with 2 regular and 1 extra, entries 0 and 1 are
    // regular and entry 2 is extra.
    for (int i = 0; i < regular + extra; ++i) {
        int type = reader->readInt(false);
        std::string name = reader->readCachedString();
        unsigned char platform = reader->readByte();
        // Checked before the type is used, so that a truncated entry is not dispatched on a
        // meaningless type code.
        if (reader->hasFailed()) return false;
        // An entry for another platform value is still parsed below, to move the reader past it,
        // but its handler is not called.
        bool applies = platform == 0 || platform == 1;
        stage::Node* target = node;

        auto* file = dynamic_cast<SBFile*>(node);
        if (file && file->getSBFileNode() && i >= regular) {
            // Extra properties of a nested document apply to its root, and only those the
            // nested document listed.
            target = file->getSBFileNode();
            // This list is the one built in the branch below when the nested document's own root
            // was parsed. With no list, or a name missing from it, the value is read but not
            // handed on.
            auto* listed = dynamic_cast<stage::__Array*>(target->getUserObject());
            bool found = false;
            if (listed) {
                for (int64_t k = 0; k < listed->count() && !found; ++k) {
                    auto* entry = dynamic_cast<stage::__String*>(listed->getObjectAtIndex(k));
                    found = entry && entry->getCString() == name;
                }
            }
            // Combines with the platform test: the entry needs both a matching platform and a
            // listed name.
            applies = applies && found;
        } else if (i >= regular && node == reader->getAnimationManager()->getRootNode()) {
            // Extra properties of the document root are also recorded by name in its user object,
            // where an enclosing document looks them up. The user object is therefore taken:
            // another kind of object stored there would be replaced by a new list.
            auto* listed = dynamic_cast<stage::__Array*>(node->getUserObject());
            if (!listed) {
                listed = stage::__Array::create();
                node->setUserObject(listed);
            }
            // The name is added whatever the entry's platform is, and the value is still applied
            // to the root itself below.
            listed->addObject(stage::__String::create(name));
        }

        if (!parseProperty(type, target, parent, name, applies, reader)) return false;
    }
    // Also covers a record with no entries, where the loop never gets to check the reader.
    return !reader->hasFailed();
}

// Each case reads its value first and consults applies only afterwards. Values passed by pointer
// belong to this function and end with the case, so a handler must copy what it wants to keep. To
// add a type, read exactly the bytes the document holds for it.
bool NodeLoader::parseProperty(int type, stage::Node* node, stage::Node* parent, const std::string& name,
                               bool applies, SBReader* reader) {
    const char* n = name.c_str();
    switch (static_cast<PropertyType>(type)) {
        case PropertyType::POSITION: {
            stage::Vec2 v = parsePropTypePosition(node, parent, reader, n);
            if (applies) onHandlePropTypePosition(node, parent, n, v, reader);
            break;
        }
        case PropertyType::SIZE: {
            stage::Size v = parsePropTypeSize(node, parent, reader);
            if (applies) onHandlePropTypeSize(node, parent, n, v, reader);
            break;
        }
        case PropertyType::POINT: {
            stage::Vec2 v = parsePropTypePoint(node, parent, reader);
            if (applies) onHandlePropTypePoint(node, parent, n, v, reader);
            break;
        }
        case PropertyType::POINT_LOCK: {
            stage::Vec2 v = parsePropTypePointLock(node, parent, reader);
            if (applies) onHandlePropTypePointLock(node, parent, n, v, reader);
            break;
        }
        case PropertyType::SCALE_LOCK: {
            // The parse function returns a new[] array, hence the array form of unique_ptr; the
            // plain form would free it with the wrong delete. The same goes for the other array
            // values below.
            std::unique_ptr<float[]> v(parsePropTypeScaleLock(node, parent, reader, n));
            if (applies) onHandlePropTypeScaleLock(node, parent, n, v.get(), reader);
            break;
        }
        case PropertyType::DEGREES: {
            float v = parsePropTypeDegrees(node, parent, reader, n);
            if (applies) onHandlePropTypeDegrees(node, parent, n, v, reader);
            break;
        }
        case PropertyType::INTEGER: {
            int v = parsePropTypeInteger(node, parent, reader);
            if (applies) onHandlePropTypeInteger(node, parent, n, v, reader);
            break;
        }
        case PropertyType::FLOAT: {
            float v = parsePropTypeFloat(node, parent, reader);
            if (applies) onHandlePropTypeFloat(node, parent, n, v, reader);
            break;
        }
        case PropertyType::FLOAT_VAR: {
            std::unique_ptr<float[]> v(parsePropTypeFloatVar(node, parent, reader));
            if (applies) onHandlePropTypeFloatVar(node, parent, n, v.get(), reader);
            break;
        }
        case PropertyType::CHECK: {
            bool v = parsePropTypeCheck(node, parent, reader, n);
            if (applies) onHandlePropTypeCheck(node, parent, n, v, reader);
            break;
        }
        case PropertyType::SPRITEFRAME: {
            stage::SpriteFrame* v = parsePropTypeSpriteFrame(node, parent, reader, n);
            if (applies) onHandlePropTypeSpriteFrame(node, parent, n, v, reader);
            break;
        }
        case PropertyType::TEXTURE: {
            stage::Texture2D* v = parsePropTypeTexture(node, parent, reader);
            if (applies) onHandlePropTypeTexture(node, parent, n, v, reader);
            break;
        }
        case PropertyType::BYTE: {
            unsigned char v = parsePropTypeByte(node, parent, reader, n);
            if (applies) onHandlePropTypeByte(node, parent, n, v, reader);
            break;
        }
        case PropertyType::COLOR3: {
            stage::Color3B v = parsePropTypeColor3(node, parent, reader, n);
            if (applies) onHandlePropTypeColor3(node, parent, n, v, reader);
            break;
        }
        case PropertyType::COLOR4F_VAR: {
            std::unique_ptr<stage::Color4F[]> v(parsePropTypeColor4FVar(node, parent, reader));
            if (applies) onHandlePropTypeColor4FVar(node, parent, n, v.get(), reader);
            break;
        }
        case PropertyType::FLIP: {
            std::unique_ptr<bool[]> v(parsePropTypeFlip(node, parent, reader));
            if (applies) onHandlePropTypeFlip(node, parent, n, v.get(), reader);
            break;
        }
        case PropertyType::BLEND_MODE: {
            stage::BlendFunc v = parsePropTypeBlendFunc(node, parent, reader);
            if (applies) onHandlePropTypeBlendFunc(node, parent, n, v, reader);
            break;
        }
        case PropertyType::FNT_FILE: {
            // The root path is added here, so an override of parsePropTypeFntFile() should return
            // the path relative to it.
            std::string v = reader->getSBRootPath() + parsePropTypeFntFile(node, parent, reader);
            if (applies) onHandlePropTypeFntFile(node, parent, n, v.c_str(), reader);
            break;
        }
        case PropertyType::TEXT: {
            std::string v = parsePropTypeText(node, parent, reader);
            if (applies) onHandlePropTypeText(node, parent, n, v.c_str(), reader);
            break;
        }
        case PropertyType::FONT_TTF: {
            std::string v = parsePropTypeFontTTF(node, parent, reader);
            if (applies) onHandlePropTypeFontTTF(node, parent, n, v.c_str(), reader);
            break;
        }
        case PropertyType::INTEGER_LABELED: {
            int v = parsePropTypeIntegerLabeled(node, parent, reader);
            if (applies) onHandlePropTypeIntegerLabeled(node, parent, n, v, reader);
            break;
        }
        case PropertyType::BLOCK: {
            // May be null, and the handler is called all the same, so overrides have to test for
            // it.
            std::unique_ptr<BlockData> v(parsePropTypeBlock(node, parent, reader));
            if (applies) onHandlePropTypeBlock(node, parent, n, v.get(), reader);
            break;
        }
        case PropertyType::ANIMATION: {
            stage::Animation* v = parsePropTypeAnimation(node, parent, reader);
            if (applies) onHandlePropTypeAnimation(node, parent, n, v, reader);
            break;
        }
        case PropertyType::SBFILE: {
            stage::Node* v = parsePropTypeSBFile(node, parent, reader);
            if (applies) onHandlePropTypeSBFile(node, parent, n, v, reader);
            break;
        }
        case PropertyType::STRING: {
            std::string v = parsePropTypeString(node, parent, reader);
            if (applies) onHandlePropTypeString(node, parent, n, v.c_str(), reader);
            break;
        }
        case PropertyType::BLOCK_CONTROL: {
            std::unique_ptr<BlockControlData> v(parsePropTypeBlockControl(node, parent, reader));
            // Unlike a menu block, a null result stops here, so control handlers can count on
            // having data.
            if (applies && v) onHandlePropTypeBlockControl(node, parent, n, v.get(), reader);
            break;
        }
        case PropertyType::FLOAT_SCALE: {
            float v = parsePropTypeFloatScale(node, parent, reader);
            if (applies) onHandlePropTypeFloatScale(node, parent, n, v, reader);
            break;
        }
        case PropertyType::FLOAT_XY: {
            std::unique_ptr<float[]> v(parsePropTypeFloatXY(node, parent, reader));
            if (applies) onHandlePropTypeFloatXY(node, parent, n, v.get(), reader);
            break;
        }
        default:
            // The value's length is unknown, so nothing after it can be read.
            stage::log("Unexpected property type: '%d'!\n", type);
            return false;
    }
    // One check for all the cases: a read that failed inside a parse function ends the whole
    // property list here.
    return !reader->hasFailed();
}

// --- parse operations ---

namespace {

// The reader may have no set of animated names at all, which counts as nothing being animated.
bool sbIsAnimated(SBReader* reader, const char* name) {
    std::set<std::string>* animated = reader->getAnimatedProperties();
    return animated && animated->count(name) != 0;
}

// The size that relative positions and sizes are measured against; it depends on the parent, not
// on the node being loaded.
stage::Size sbContainerSize(SBReader* reader, stage::Node* parent) {
    return reader->getAnimationManager()->getContainerSize(parent);
}

}  // namespace

// Converts the stored pair to an absolute position using its type and the parent's container size.
// The node is moved here already, and the base handler for "position" sets the same point again.
stage::Vec2 NodeLoader::parsePropTypePosition(stage::Node* node, stage::Node* parent, SBReader* reader,
                                              const char* propertyName) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    int type = reader->readInt(false);
    stage::Vec2 pt = getAbsolutePosition({x, y}, static_cast<SBReader::PositionType>(type),
                                         sbContainerSize(reader, parent), propertyName);
    node->setPosition(pt);
    if (sbIsAnimated(reader, propertyName)) {
        // The base value keeps the numbers as stored, with the type as third element, and not the
        // converted point. Whoever reads it back needs all three, in this order.
        stage::ValueVector base{stage::Value(x), stage::Value(y), stage::Value(type)};
        reader->getAnimationManager()->setBaseValue(stage::Value(std::move(base)), node, propertyName);
    }
    return pt;
}

stage::Vec2 NodeLoader::parsePropTypePoint(stage::Node*, stage::Node*, SBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return {x, y};
}

// Same layout as a plain point: two floats and no type after them.
stage::Vec2 NodeLoader::parsePropTypePointLock(stage::Node* node, stage::Node* parent, SBReader* reader) {
    return parsePropTypePoint(node, parent, reader);
}

// The third number selects how width and height are converted against the container size. Nothing
// is set on the node here; that is left to the size handler.
stage::Size NodeLoader::parsePropTypeSize(stage::Node*, stage::Node* parent, SBReader* reader) {
    float w = reader->readFloat();
    float h = reader->readFloat();
    int type = reader->readInt(false);
    return getAbsoluteSize(w, h, type, sbContainerSize(reader, parent));
}

// Applies the scale to the node through setRelativeScale() and also returns it for the handler.
// With type 1 and a resolution scale of 2, a stored 0.5, 0.5 is returned as 1, 1, while the base
// value of an animated property stays 0.5, 0.5, 1.
float* NodeLoader::parsePropTypeScaleLock(stage::Node* node, stage::Node*, SBReader* reader,
                                          const char* propertyName) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    int type = reader->readInt(false);
    setRelativeScale(node, x, y, static_cast<SBReader::ScaleType>(type), propertyName);
    // Has to come before the multiplication below: the base value carries its type, so scaled
    // numbers stored with type 1 would no longer be the document's own.
    if (sbIsAnimated(reader, propertyName)) {
        stage::ValueVector base{stage::Value(x), stage::Value(y), stage::Value(type)};
        reader->getAnimationManager()->setBaseValue(stage::Value(std::move(base)), node, propertyName);
    }
    if (type == 1) {
        x *= SBReader::getResolutionScale();
        y *= SBReader::getResolutionScale();
    }
    // The caller owns the array and must free it with delete[]; x is element 0 and y element 1.
    return new float[2]{x, y};
}

float NodeLoader::parsePropTypeFloat(stage::Node*, stage::Node*, SBReader* reader) { return reader->readFloat(); }

// The angle goes unchanged both to the handler and, for an animated property, into the base value.
float NodeLoader::parsePropTypeDegrees(stage::Node* node, stage::Node*, SBReader* reader,
                                       const char* propertyName) {
    float degrees = reader->readFloat();
    if (sbIsAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(stage::Value(degrees), node, propertyName);
    return degrees;
}

// Type 1 multiplies by the resolution scale, so 12 becomes 24 at a scale of 2; with another type
// 12 stays 12. The type is read in either case, since it is part of the entry.
float NodeLoader::parsePropTypeFloatScale(stage::Node*, stage::Node*, SBReader* reader) {
    float value = reader->readFloat();
    int type = reader->readInt(false);
    return type == 1 ? value * SBReader::getResolutionScale() : value;
}

// Passes true to readInt(), as the labelled integer below does, whereas counts, type codes and
// event values are read with false.
int NodeLoader::parsePropTypeInteger(stage::Node*, stage::Node*, SBReader* reader) { return reader->readInt(true); }

int NodeLoader::parsePropTypeIntegerLabeled(stage::Node*, stage::Node*, SBReader* reader) {
    return reader->readInt(true);
}

// Element 0 is the value and element 1 its variance, in stream order; the caller frees the array.
float* NodeLoader::parsePropTypeFloatVar(stage::Node*, stage::Node*, SBReader* reader) {
    float value = reader->readFloat();
    float variance = reader->readFloat();
    return new float[2]{value, variance};
}

// A switch can be animated too, so its starting state is recorded as the base value under the same
// name.
bool NodeLoader::parsePropTypeCheck(stage::Node* node, stage::Node*, SBReader* reader, const char* propertyName) {
    bool check = reader->readBool();
    if (sbIsAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(stage::Value(check), node, propertyName);
    return check;
}

// Finds a frame in one of two ways. With no sheet, the file is an image of its own and the frame
// covers all of it; with a sheet, the file is the name of a frame inside that sheet. Returns null
// for an empty file name or an image that cannot be loaded.
stage::SpriteFrame* NodeLoader::loadSpriteFrame(SBReader* reader, const std::string& sheet,
                                                const std::string& file) {
    if (file.empty()) return nullptr;
    if (sheet.empty()) {
        std::string path = reader->getSBRootPath() + file;
        stage::Texture2D* texture = stage::Director::getInstance()->getTextureCache()->addImage(path);
        if (!texture) {
            // The line a sprite made from the file logs.
            stage::log("Sprite: cannot load image '%s'", path.c_str());
            return nullptr;
        }
        stage::Size size = texture->getContentSize();
        // The frame spans the whole texture: an image of content size 64 by 32 gives the rectangle
        // 0, 0, 64, 32.
        return stage::SpriteFrame::createWithTexture(texture, stage::Rect(0, 0, size.width, size.height));
    }
    std::string sheetPath = reader->getSBRootPath() + sheet;
    auto* frames = stage::SpriteFrameCache::getInstance();
    // insert() reports true only for a path not yet in the set, so a sheet used by many nodes is
    // passed to the frame cache once and not again for each property.
    if (reader->getLoadedSpriteSheet().insert(sheetPath).second) frames->addSpriteFramesWithFile(sheetPath);
    // Looked up by the bare name from the document; the root path belongs to the sheet's path
    // only.
    return frames->getSpriteFrameByName(file);
}

stage::SpriteFrame* NodeLoader::parsePropTypeSpriteFrame(stage::Node* node, stage::Node*, SBReader* reader,
                                                         const char* propertyName) {
    // Both strings are read before anything is decided, because an empty sheet or file name still
    // takes its place in the stream.
    std::string sheet = reader->readCachedString();
    std::string file = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    stage::SpriteFrame* frame = loadSpriteFrame(reader, sheet, file);
    // An animated frame is registered with setObject(), not setBaseValue(), as it is an object and
    // not a plain value. A missing frame is not registered.
    if (frame && sbIsAnimated(reader, propertyName))
        reader->getAnimationManager()->setObject(frame, node, propertyName);
    return frame;
}

// Reads a file name and an animation name, reduces both with lastPathComponent() and fetches the
// animation from the shared cache. Both strings are consumed even when the result is null.
stage::Animation* NodeLoader::parsePropTypeAnimation(stage::Node*, stage::Node*, SBReader* reader) {
    std::string file = reader->readCachedString();
    std::string name = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    file = SBReader::lastPathComponent((reader->getSBRootPath() + file).c_str());
    name = SBReader::lastPathComponent(name.c_str());
    // Without a name there is nothing to fetch, so the file is not loaded either.
    if (name.empty()) return nullptr;
    auto* cache = stage::AnimationCache::getInstance();
    // Must come before the lookup, which can otherwise find only animations that something else
    // put in the cache.
    cache->addAnimationsWithFile(file);
    return cache->getAnimation(name);
}

// Loads through the director's texture cache, like a frame without a sheet, but returns the
// texture itself and logs nothing of its own when that fails.
stage::Texture2D* NodeLoader::parsePropTypeTexture(stage::Node*, stage::Node*, SBReader* reader) {
    std::string path = reader->getSBRootPath() + reader->readCachedString();
    if (reader->hasFailed() || path.empty()) return nullptr;
    return stage::Director::getInstance()->getTextureCache()->addImage(path);
}

unsigned char NodeLoader::parsePropTypeByte(stage::Node* node, stage::Node*, SBReader* reader,
                                            const char* propertyName) {
    unsigned char byte = reader->readByte();
    if (sbIsAnimated(reader, propertyName))
        reader->getAnimationManager()->setBaseValue(stage::Value(byte), node, propertyName);
    return byte;
}

// Reads three bytes in the order red, green, blue. For an animated property the base value is a
// map with the keys r, g and b, so readers of it depend on these key names and not on a position.
stage::Color3B NodeLoader::parsePropTypeColor3(stage::Node* node, stage::Node*, SBReader* reader,
                                               const char* propertyName) {
    unsigned char r = reader->readByte();
    unsigned char g = reader->readByte();
    unsigned char b = reader->readByte();
    if (sbIsAnimated(reader, propertyName)) {
        stage::ValueMap colour;
        colour["r"] = stage::Value(r);
        colour["g"] = stage::Value(g);
        colour["b"] = stage::Value(b);
        reader->getAnimationManager()->setBaseValue(stage::Value(std::move(colour)), node, propertyName);
    }
    return stage::Color3B(r, g, b);
}

// Eight floats make two colours: numbers 0 to 3 form the first and 4 to 7 the second. The loop
// fixes the reading order, which would not be guaranteed if the reads were arguments of one
// constructor call.
stage::Color4F* NodeLoader::parsePropTypeColor4FVar(stage::Node*, stage::Node*, SBReader* reader) {
    float c[8];
    for (float& value : c) value = reader->readFloat();
    return new stage::Color4F[2]{stage::Color4F(c[0], c[1], c[2], c[3]), stage::Color4F(c[4], c[5], c[6], c[7])};
}

// Element 0 is the x flip and element 1 the y flip. The named locals keep the two reads in stream
// order.
bool* NodeLoader::parsePropTypeFlip(stage::Node*, stage::Node*, SBReader* reader) {
    bool x = reader->readBool();
    bool y = reader->readBool();
    return new bool[2]{x, y};
}

// Source factor first, then destination; the numbers go into the blend function as stored, without
// a range check.
stage::BlendFunc NodeLoader::parsePropTypeBlendFunc(stage::Node*, stage::Node*, SBReader* reader) {
    int source = reader->readInt(false);
    int destination = reader->readInt(false);
    return stage::BlendFunc{static_cast<uint32_t>(source), static_cast<uint32_t>(destination)};
}

// Returns the name as stored; parseProperty() puts the root path in front of it.
std::string NodeLoader::parsePropTypeFntFile(stage::Node*, stage::Node*, SBReader* reader) {
    return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeString(stage::Node*, stage::Node*, SBReader* reader) {
    return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeText(stage::Node*, stage::Node*, SBReader* reader) {
    return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeFontTTF(stage::Node*, stage::Node*, SBReader* reader) {
    return reader->readCachedString();
}

namespace {

// The target of a handler named by a native-bound document: the document root or the owner.
stage::Ref* sbHandlerTarget(SBReader* reader, int targetType) {
    // Type 1 is the document root and type 2 the owner. Other types give null, which the callers
    // treat as having no handler.
    if (targetType == 1) return reader->getAnimationManager()->getRootNode();
    if (targetType == 2) return reader->getOwner();
    return nullptr;
}

}  // namespace

// Resolves a menu callback from a handler name and a target type. A script-controlled document
// only has its callback noted in the reader's lists and gets null; otherwise the result is a new
// BlockData, which the caller owns. Null also stands for a failed read, target type 0, an empty
// name or a name that nobody resolves.
BlockData* NodeLoader::parsePropTypeBlock(stage::Node* node, stage::Node*, SBReader* reader) {
    std::string name = reader->readCachedString();
    int targetType = reader->readInt(false);
    if (reader->hasFailed() || targetType == 0) return nullptr;
    if (reader->isJSControlled()) {
        // Touch-down: the one event a menu handler answers.
        constexpr int kTouchDown = 1;
        if (targetType == 1) {
            // The node, name and event calls belong together: each callback adds one entry through
            // all three, so leaving one out would put later entries out of step.
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
            reader->addDocumentCallbackControlEvents(kTouchDown);
        } else if (targetType == 2) {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
            reader->addOwnerCallbackControlEvents(kTouchDown);
        }
        return nullptr;
    }
    stage::Ref* target = sbHandlerTarget(reader, targetType);
    if (!target || name.empty()) return nullptr;
    SEL_MenuHandler handler = nullptr;
    // The target is asked first, if it can resolve selectors itself; the reader's resolver is only
    // a fallback for a name the target does not know.
    if (auto* resolver = dynamic_cast<SBSelectorResolver*>(target))
        handler = resolver->resolveMenuItemHandler(target, name.c_str());
    if (!handler && reader->getSBSelectorResolver())
        handler = reader->getSBSelectorResolver()->resolveMenuItemHandler(target, name.c_str());
    // No data is made without a handler, so code that receives a BlockData may call its handler
    // without testing it.
    if (!handler) return nullptr;
    auto* data = new BlockData();
    data->mSELMenuHandler = handler;
    data->_target = target;
    return data;
}

// Works like the menu version, with one more number in the entry: the events that trigger the
// handler. It has to be read before the early return, or a control with target type 0 would leave
// it in the stream.
BlockControlData* NodeLoader::parsePropTypeBlockControl(stage::Node* node, stage::Node*, SBReader* reader) {
    std::string name = reader->readCachedString();
    int targetType = reader->readInt(false);
    int events = reader->readInt(false);
    if (reader->hasFailed() || targetType == 0) return nullptr;
    if (reader->isJSControlled()) {
        if (targetType == 1) {
            reader->addDocumentCallbackNode(node);
            reader->addDocumentCallbackName(name);
            // The events come from the document here, where a menu callback always registers
            // touch-down.
            reader->addDocumentCallbackControlEvents(events);
        } else {
            reader->addOwnerCallbackNode(node);
            reader->addOwnerCallbackName(name);
            reader->addOwnerCallbackControlEvents(events);
        }
        return nullptr;
    }
    stage::Ref* target = sbHandlerTarget(reader, targetType);
    if (!target || name.empty()) return nullptr;
    stage::extension::Control::Handler handler = nullptr;
    if (auto* resolver = dynamic_cast<SBSelectorResolver*>(target))
        handler = resolver->resolveControlHandler(target, name.c_str());
    if (!handler && reader->getSBSelectorResolver())
        handler = reader->getSBSelectorResolver()->resolveControlHandler(target, name.c_str());
    if (!handler) return nullptr;
    auto* data = new BlockControlData();
    data->mSELControlHandler = handler;
    data->_target = target;
    // Travels with the handler so that the control's loader can register it for just these events.
    data->mControlEvents = events;
    return data;
}

// Reads the nested document in the middle of this property list, so the reader must be back at the
// next entry once readNestedDocument() returns.
stage::Node* NodeLoader::parsePropTypeSBFile(stage::Node* node, stage::Node*, SBReader* reader) {
    std::string file = reader->readCachedString();
    if (reader->hasFailed()) return nullptr;
    return reader->readNestedDocument(file, node);
}

// Two floats with no type and no scaling, as used by "skew".
float* NodeLoader::parsePropTypeFloatXY(stage::Node*, stage::Node*, SBReader* reader) {
    float x = reader->readFloat();
    float y = reader->readFloat();
    return new float[2]{x, y};
}

// --- handlers of the base loader ---

void NodeLoader::onHandlePropTypePosition(stage::Node* node, stage::Node*, const char* propertyName,
                                          stage::Vec2 position, SBReader*) {
    // The name is wrapped in a std::string so that == compares text; between two C strings it
    // would compare addresses. The handlers below do the same.
    if (std::string(propertyName) == "position")
        node->setPosition(position);
    else
        logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypePoint(stage::Node* node, stage::Node*, const char* propertyName,
                                       stage::Vec2 point, SBReader*) {
    if (std::string(propertyName) == "anchorPoint")
        node->setAnchorPoint(point);
    else
        logUnexpectedProperty(propertyName);
}

// The base loader knows no property of this type. As with the other handlers that only log, a
// subclass overrides it for the names it supports and passes the rest back here.
void NodeLoader::onHandlePropTypePointLock(stage::Node*, stage::Node*, const char* propertyName, stage::Vec2,
                                           SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeSize(stage::Node* node, stage::Node*, const char* propertyName, stage::Size size,
                                      SBReader*) {
    if (std::string(propertyName) == "contentSize")
        node->setContentSize(size);
    else
        logUnexpectedProperty(propertyName);
}

// Receives the two factors after any resolution scaling, x first, and sets them over what the
// parse step has already applied to the node.
void NodeLoader::onHandlePropTypeScaleLock(stage::Node* node, stage::Node*, const char* propertyName,
                                           float* scaleLock, SBReader*) {
    if (std::string(propertyName) == "scale") {
        node->setScaleX(scaleLock[0]);
        node->setScaleY(scaleLock[1]);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

// No float property is built in, so each one is kept under its name; a repeated name overwrites
// the earlier value. The entries last until the next loadNode() on this loader.
void NodeLoader::onHandlePropTypeFloat(stage::Node*, stage::Node*, const char* propertyName, float value,
                                       SBReader*) {
    _customProperties[propertyName] = stage::Value(value);
}

// A single "rotation" turns the node as a whole, while the X and Y forms set the two skew
// rotations separately.
void NodeLoader::onHandlePropTypeDegrees(stage::Node* node, stage::Node*, const char* propertyName,
                                         float degrees, SBReader*) {
    std::string name = propertyName;
    if (name == "rotation")
        node->setRotation(degrees);
    else if (name == "rotationX")
        node->setRotationSkewX(degrees);
    else if (name == "rotationY")
        node->setRotationSkewY(degrees);
    else
        logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFloatScale(stage::Node*, stage::Node*, const char* propertyName, float,
                                            SBReader*) {
    logUnexpectedProperty(propertyName);
}

// Only "tag" has a meaning here. Other integers are kept as custom properties and not logged, so a
// misspelt name shows up there and not in the log.
void NodeLoader::onHandlePropTypeInteger(stage::Node* node, stage::Node*, const char* propertyName, int integer,
                                         SBReader*) {
    if (std::string(propertyName) == "tag")
        node->setTag(integer);
    else
        _customProperties[propertyName] = stage::Value(integer);
}

void NodeLoader::onHandlePropTypeIntegerLabeled(stage::Node*, stage::Node*, const char* propertyName, int,
                                                SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFloatVar(stage::Node*, stage::Node*, const char* propertyName, float*,
                                          SBReader*) {
    logUnexpectedProperty(propertyName);
}

// Both skew angles come in one entry, x in element 0 and y in element 1.
void NodeLoader::onHandlePropTypeFloatXY(stage::Node* node, stage::Node*, const char* propertyName, float* xy,
                                         SBReader*) {
    if (std::string(propertyName) == "skew") {
        node->setSkewX(xy[0]);
        node->setSkewY(xy[1]);
    } else {
        logUnexpectedProperty(propertyName);
    }
}

// Unknown switches become custom properties. A subclass must therefore catch its own names before
// calling this, as the layer and menu item loaders do, or the switch is stored and never set on
// the node.
void NodeLoader::onHandlePropTypeCheck(stage::Node* node, stage::Node*, const char* propertyName, bool check,
                                       SBReader*) {
    std::string name = propertyName;
    if (name == "visible")
        node->setVisible(check);
    else if (name == "ignoreAnchorPointForPosition")
        node->ignoreAnchorPointForPosition(check);
    else
        _customProperties[propertyName] = stage::Value(check);
}

// Logs even when the frame is null, since the name is what was not expected, not the value.
void NodeLoader::onHandlePropTypeSpriteFrame(stage::Node*, stage::Node*, const char* propertyName,
                                             stage::SpriteFrame*, SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeAnimation(stage::Node*, stage::Node*, const char* propertyName, stage::Animation*,
                                           SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeTexture(stage::Node*, stage::Node*, const char* propertyName, stage::Texture2D*,
                                         SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeByte(stage::Node*, stage::Node*, const char* propertyName, unsigned char,
                                      SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeColor3(stage::Node*, stage::Node*, const char* propertyName, stage::Color3B,
                                        SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeColor4FVar(stage::Node*, stage::Node*, const char* propertyName, stage::Color4F*,
                                            SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFlip(stage::Node*, stage::Node*, const char* propertyName, bool*, SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeBlendFunc(stage::Node*, stage::Node*, const char* propertyName, stage::BlendFunc,
                                           SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFntFile(stage::Node*, stage::Node*, const char* propertyName, const char*,
                                         SBReader*) {
    logUnexpectedProperty(propertyName);
}

// Every string property is custom in the base loader. The text pointer is valid only during the
// call, as it points into a local of parseProperty().
void NodeLoader::onHandlePropTypeString(stage::Node*, stage::Node*, const char* propertyName, const char* string,
                                        SBReader*) {
    _customProperties[propertyName] = stage::Value(string);
}

void NodeLoader::onHandlePropTypeText(stage::Node*, stage::Node*, const char* propertyName, const char*,
                                      SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFontTTF(stage::Node*, stage::Node*, const char* propertyName, const char*,
                                         SBReader*) {
    logUnexpectedProperty(propertyName);
}

// Menu item loaders take the name "block" themselves and send others here. The data may be null
// and is not looked at.
void NodeLoader::onHandlePropTypeBlock(stage::Node*, stage::Node*, const char* propertyName, BlockData*,
                                       SBReader*) {
    logUnexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeBlockControl(stage::Node*, stage::Node*, const char* propertyName,
                                              BlockControlData*, SBReader*) {
    logUnexpectedProperty(propertyName);
}

// The nested document has already been read by this point; the base loader logs the name and does
// not attach the node, so placing it is up to an override.
void NodeLoader::onHandlePropTypeSBFile(stage::Node*, stage::Node*, const char* propertyName, stage::Node*,
                                        SBReader*) {
    logUnexpectedProperty(propertyName);
}

}  // namespace builder
