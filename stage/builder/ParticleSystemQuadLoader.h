/*
 * Builds one kind of node for a document being read and takes that node's properties through a
 * separate hook for each value type, with the property name telling apart those that share a type.
 */
#pragma once

#include "stage/builder/NodeLoader.h"

namespace builder {

class ParticleSystemQuadLoader : public NodeLoader {
public:
    // Static, so callers need no instance; the creating and hook overrides are protected and are
    // reached through NodeLoader's interface.
    static ParticleSystemQuadLoader* loader() { return makeLoader<ParticleSystemQuadLoader>(); }

protected:
    stage::Node* createNode(stage::Node* parent, SBReader* reader) override;
    // Takes a plain int just as the Integer hook does, so only the hook called tells the two kinds
    // apart.
    void onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent, const char* propertyName,
                                        int integerLabeled, SBReader* reader) override;
    void onHandlePropTypePoint(stage::Node* node, stage::Node* parent, const char* propertyName,
                               stage::Vec2 point, SBReader* reader) override;
    void onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName, float value,
                               SBReader* reader) override;
    void onHandlePropTypeInteger(stage::Node* node, stage::Node* parent, const char* propertyName, int integer,
                                 SBReader* reader) override;
    // The pointer carries no element count, so an override must know how many floats it may read.
    void onHandlePropTypeFloatVar(stage::Node* node, stage::Node* parent, const char* propertyName,
                                  float* floatVar, SBReader* reader) override;
    void onHandlePropTypeColor4FVar(stage::Node* node, stage::Node* parent, const char* propertyName,
                                    stage::Color4F* colorVar, SBReader* reader) override;
    void onHandlePropTypeBlendFunc(stage::Node* node, stage::Node* parent, const char* propertyName,
                                   stage::BlendFunc blendFunc, SBReader* reader) override;
    void onHandlePropTypeTexture(stage::Node* node, stage::Node* parent, const char* propertyName,
                                 stage::Texture2D* texture, SBReader* reader) override;
};

}  // namespace builder
