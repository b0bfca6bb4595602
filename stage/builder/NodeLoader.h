/*
 * Declares the base class of the record loaders as pairs of virtual hooks. Control enters through
 * loadNode and parseProperties; createNode supplies the node, a parsePropType method decodes a
 * value of one type, and the onHandlePropType method of the same type applies it under its
 * property name. A derived loader overrides the handlers for the names it knows and passes the
 * rest to the base version, as ParticleSystemQuadLoader does. Custom properties gather in a map
 * that belongs to the loader, not to a node.
 */
#pragma once

#include "stage/builder/SBReader.h"
#include "stage/foundation/Ref.h"
#include "stage/foundation/Types.h"
#include "stage/foundation/Value.h"
#include "stage/foundation/math/Geometry.h"
#include "stage/foundation/math/Vec2.h"

#include <string>

namespace stage {
// Pointers are all this header needs of these types, so forward declarations do. A loader that
// calls into one of them has to include its header itself.
class Node;
class SpriteFrame;
class Texture2D;
class Animation;
}  // namespace stage

namespace builder {

struct BlockData;
struct BlockControlData;

// Creates the node of one class of record and applies its property block. The base loader
// decodes every property type, applies what any node has and keeps unclaimed Integer,
// Float, Check and String properties as custom properties.
class NodeLoader : public stage::Ref {
public:
    // Being static, this is chosen by the class named in the call, not by an object. A derived
    // class that declares no loader() of its own inherits this one, and the library would then
    // register whatever it returns under the derived class's record name.
    static NodeLoader* loader();

    // Kept apart from createNode, so a derived loader can change which node is made without taking
    // over the reading of the record.
    virtual stage::Node* loadNode(stage::Node* parent, SBReader* reader);
    // Returns false when the block could not be parsed (the load then fails).
    virtual bool parseProperties(stage::Node* node, stage::Node* parent, SBReader* reader);
    // Returns a reference to the loader's own map, not a copy. The library hands out the same
    // loader for each record of a class name, so the map is not tied to one node; a listener that
    // wants to keep the values should copy them during nodeLoaded.
    virtual stage::ValueMap& getCustomProperties() { return _customProperties; }

    // A sprite frame named by a document: the whole image when the sheet is empty, else the
    // named frame of the sheet (given to the frame cache once per read). Null when missing.
    static stage::SpriteFrame* loadSpriteFrame(SBReader* reader, const std::string& sheet,
                                               const std::string& file);

protected:
    // The handlers of a derived loader cast the node with static_cast and no check, so the type
    // made here must be the one they cast to. Change both together.
    virtual stage::Node* createNode(stage::Node* parent, SBReader* reader);

    // Position, ScaleLock, Degrees, Check, SpriteFrame, Byte and Color3 parsers receive the
    // property name, so an override can decode one property differently. The other parsers do not,
    // and there the name first matters in the handler.
    virtual stage::Vec2 parsePropTypePosition(stage::Node* node, stage::Node* parent, SBReader* reader,
                                              const char* propertyName);
    // Without a name, an override changes the decoding of Point properties alike. Telling "posVar"
    // from "gravity" is left to onHandlePropTypePoint.
    virtual stage::Vec2 parsePropTypePoint(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual stage::Vec2 parsePropTypePointLock(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual stage::Size parsePropTypeSize(stage::Node* node, stage::Node* parent, SBReader* reader);
    // The pointer carries no length, so this parser and onHandlePropTypeScaleLock have to agree on
    // how many floats it points to.
    virtual float* parsePropTypeScaleLock(stage::Node* node, stage::Node* parent, SBReader* reader,
                                          const char* propertyName);
    // Float, Degrees and FloatScale all yield a plain float. Their separate hooks are what keeps
    // the three property types apart, since the C++ type cannot.
    virtual float parsePropTypeFloat(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual float parsePropTypeDegrees(stage::Node* node, stage::Node* parent, SBReader* reader,
                                       const char* propertyName);
    virtual float parsePropTypeFloatScale(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual int parsePropTypeInteger(stage::Node* node, stage::Node* parent, SBReader* reader);
    // The parser does not know which property it reads, so it cannot tell which numbers are
    // allowed. That check belongs in the handler: for "emitterMode" the particle loader takes 0
    // and 1 and refuses 2.
    virtual int parsePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent, SBReader* reader);
    // The result must hold at least two floats, because the particle handler reads index 0 as the
    // value and index 1 as the variance. For "life", the pair 2 and 0.5 ends as setLife(2) and
    // setLifeVar(0.5).
    virtual float* parsePropTypeFloatVar(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual bool parsePropTypeCheck(stage::Node* node, stage::Node* parent, SBReader* reader,
                                    const char* propertyName);
    virtual stage::SpriteFrame* parsePropTypeSpriteFrame(stage::Node* node, stage::Node* parent,
                                                         SBReader* reader, const char* propertyName);
    virtual stage::Animation* parsePropTypeAnimation(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual stage::Texture2D* parsePropTypeTexture(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual unsigned char parsePropTypeByte(stage::Node* node, stage::Node* parent, SBReader* reader,
                                            const char* propertyName);
    virtual stage::Color3B parsePropTypeColor3(stage::Node* node, stage::Node* parent, SBReader* reader,
                                               const char* propertyName);
    // Laid out like FloatVar, with two colours in a row: the particle handler takes index 0 as the
    // colour and index 1 as its variance.
    virtual stage::Color4F* parsePropTypeColor4FVar(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual bool* parsePropTypeFlip(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual stage::BlendFunc parsePropTypeBlendFunc(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual std::string parsePropTypeFntFile(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual std::string parsePropTypeString(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual std::string parsePropTypeText(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual std::string parsePropTypeFontTTF(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual BlockData* parsePropTypeBlock(stage::Node* node, stage::Node* parent, SBReader* reader);
    virtual BlockControlData* parsePropTypeBlockControl(stage::Node* node, stage::Node* parent,
                                                        SBReader* reader);
    // The decoded value is itself a node, which goes on to onHandlePropTypeSBFile like the value
    // of any other type.
    virtual stage::Node* parsePropTypeSBFile(stage::Node* node, stage::Node* parent, SBReader* reader);
    // Shares float* with FloatVar and ScaleLock, so a pointer given to the wrong handler would
    // still compile.
    virtual float* parsePropTypeFloatXY(stage::Node* node, stage::Node* parent, SBReader* reader);

    // An override of a handler compares propertyName with the names it knows, applies the value
    // and calls the NodeLoader version for the rest. Without that last call, the properties that
    // any node has would be lost for its class.
    virtual void onHandlePropTypePosition(stage::Node* node, stage::Node* parent, const char* propertyName,
                                          stage::Vec2 position, SBReader* reader);
    virtual void onHandlePropTypePoint(stage::Node* node, stage::Node* parent, const char* propertyName,
                                       stage::Vec2 point, SBReader* reader);
    virtual void onHandlePropTypePointLock(stage::Node* node, stage::Node* parent, const char* propertyName,
                                           stage::Vec2 pointLock, SBReader* reader);
    virtual void onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                                      stage::Size size, SBReader* reader);
    virtual void onHandlePropTypeScaleLock(stage::Node* node, stage::Node* parent, const char* propertyName,
                                           float* scaleLock, SBReader* reader);
    virtual void onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName,
                                       float value, SBReader* reader);
    virtual void onHandlePropTypeDegrees(stage::Node* node, stage::Node* parent, const char* propertyName,
                                         float degrees, SBReader* reader);
    virtual void onHandlePropTypeFloatScale(stage::Node* node, stage::Node* parent, const char* propertyName,
                                            float floatScale, SBReader* reader);
    // Integer is one of the types whose unclaimed values become custom properties, so an override
    // that swallows an unknown name also keeps it out of getCustomProperties.
    virtual void onHandlePropTypeInteger(stage::Node* node, stage::Node* parent, const char* propertyName,
                                         int integer, SBReader* reader);
    virtual void onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent,
                                                const char* propertyName, int integerLabeled, SBReader* reader);
    // Copy the floats out during the call, as the particle loader does by passing them on by
    // value. The signature promises nothing about how long the array lasts.
    virtual void onHandlePropTypeFloatVar(stage::Node* node, stage::Node* parent, const char* propertyName,
                                          float* floatVar, SBReader* reader);
    virtual void onHandlePropTypeFloatXY(stage::Node* node, stage::Node* parent, const char* propertyName,
                                         float* xy, SBReader* reader);
    virtual void onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName,
                                       bool check, SBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(stage::Node* node, stage::Node* parent, const char* propertyName,
                                             stage::SpriteFrame* spriteFrame, SBReader* reader);
    virtual void onHandlePropTypeAnimation(stage::Node* node, stage::Node* parent, const char* propertyName,
                                           stage::Animation* animation, SBReader* reader);
    // The texture can be null, so test it before use; the particle loader does so before it
    // changes the blending.
    virtual void onHandlePropTypeTexture(stage::Node* node, stage::Node* parent, const char* propertyName,
                                         stage::Texture2D* texture, SBReader* reader);
    virtual void onHandlePropTypeByte(stage::Node* node, stage::Node* parent, const char* propertyName,
                                      unsigned char byte, SBReader* reader);
    virtual void onHandlePropTypeColor3(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        stage::Color3B color, SBReader* reader);
    virtual void onHandlePropTypeColor4FVar(stage::Node* node, stage::Node* parent, const char* propertyName,
                                            stage::Color4F* colorVar, SBReader* reader);
    virtual void onHandlePropTypeFlip(stage::Node* node, stage::Node* parent, const char* propertyName,
                                      bool* flip, SBReader* reader);
    virtual void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                           stage::BlendFunc blendFunc, SBReader* reader);
    // The parser returns a std::string but the handler gets a bare pointer, which lasts no longer
    // than the string behind it. A handler that keeps the text must copy it; the same goes for
    // String, Text and FontTTF.
    virtual void onHandlePropTypeFntFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                         const char* fntFile, SBReader* reader);
    virtual void onHandlePropTypeString(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        const char* string, SBReader* reader);
    virtual void onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                                      const char* text, SBReader* reader);
    virtual void onHandlePropTypeFontTTF(stage::Node* node, stage::Node* parent, const char* propertyName,
                                         const char* fontTTF, SBReader* reader);
    virtual void onHandlePropTypeBlock(stage::Node* node, stage::Node* parent, const char* propertyName,
                                       BlockData* blockData, SBReader* reader);
    virtual void onHandlePropTypeBlockControl(stage::Node* node, stage::Node* parent, const char* propertyName,
                                              BlockControlData* blockControlData, SBReader* reader);
    virtual void onHandlePropTypeSBFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        stage::Node* sbFileNode, SBReader* reader);

    // Const and without a result, so reporting a name neither changes the loader nor tells the
    // caller whether to go on.
    void logUnexpectedProperty(const char* propertyName) const;

    // Makes a loader of class L, autoreleased.
    template <class L>
    static L* makeLoader() {
        // L needs a default constructor that can be reached from here and must offer autorelease,
        // which it gets by deriving from NodeLoader.
        auto* made = new L();
        // Gives up the creator's reference later, so whoever keeps the loader must retain it in
        // time. registerNodeLoader does this itself.
        made->autorelease();
        return made;
    }

private:
    // Parses one entry's value and, when it applies, hands it to the type's handler.
    bool parseProperty(int type, stage::Node* node, stage::Node* parent, const std::string& name,
                       bool applies, SBReader* reader);

    // Private, so derived loaders reach the map through getCustomProperties, which they can also
    // override.
    stage::ValueMap _customProperties;
};

}  // namespace builder
