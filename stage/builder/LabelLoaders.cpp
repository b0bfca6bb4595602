/*
 * Fills two kinds of label from a record: bitmap-font properties go straight into a stage::Label,
 * TTF properties into a LabelNode. In both loaders createNode makes the empty node and the typed
 * handlers then set its properties, passing names they do not know to NodeLoader. The casts are
 * unchecked and rely on createNode, so changing the class made there means changing the casts too.
 */
#include "stage/builder/LabelLoaders.h"

#include "stage/builder/LabelNode.h"
#include "stage/foundation/Log.h"
#include "stage/text/Label.h"

#include <cstring>

namespace builder {

namespace {
bool labelNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
}  // namespace

stage::Node* LabelBMFontLoader::createNode(stage::Node*, SBReader*) { return stage::Label::create(); }

// The fallback names NodeLoader directly, which bypasses TintedLoader in between. A new handler
// for a value type that TintedLoader also overrides would have to call that override instead, or
// its properties would be skipped.
void LabelBMFontLoader::onHandlePropTypeFntFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                const char* fntFile, SBReader* reader) {
    if (labelNameIs(propertyName, "fntFile"))
        static_cast<stage::Label*>(node)->setBMFontFilePath(fntFile, stage::Vec2(0, 0));
    else
        NodeLoader::onHandlePropTypeFntFile(node, parent, propertyName, fntFile, reader);
}

void LabelBMFontLoader::onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                                             const char* text, SBReader* reader) {
    if (labelNameIs(propertyName, "string"))
        static_cast<stage::Label*>(node)->setString(text);
    else
        NodeLoader::onHandlePropTypeText(node, parent, propertyName, text, reader);
}

// A LabelNode, not a stage::Label: the handlers below set the font name, size, text, alignments
// and dimensions on it.
stage::Node* LabelTTFLoader::createNode(stage::Node*, SBReader*) { return LabelNode::create(); }

void LabelTTFLoader::onHandlePropTypeFontTTF(stage::Node* node, stage::Node* parent, const char* propertyName,
                                             const char* fontTTF, SBReader* reader) {
    if (labelNameIs(propertyName, "fontName"))
        static_cast<LabelNode*>(node)->setSystemFontName(fontTTF);
    else
        NodeLoader::onHandlePropTypeFontTTF(node, parent, propertyName, fontTTF, reader);
}

void LabelTTFLoader::onHandlePropTypeText(stage::Node* node, stage::Node* parent, const char* propertyName,
                                          const char* text, SBReader* reader) {
    if (labelNameIs(propertyName, "string"))
        static_cast<LabelNode*>(node)->setString(text);
    else
        NodeLoader::onHandlePropTypeText(node, parent, propertyName, text, reader);
}

void LabelTTFLoader::onHandlePropTypeFloatScale(stage::Node* node, stage::Node* parent, const char* propertyName,
                                                float floatScale, SBReader* reader) {
    if (labelNameIs(propertyName, "fontSize"))
        static_cast<LabelNode*>(node)->setSystemFontSize(floatScale);
    else
        NodeLoader::onHandlePropTypeFloatScale(node, parent, propertyName, floatScale, reader);
}

void LabelTTFLoader::onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent,
                                                    const char* propertyName, int integerLabeled,
                                                    SBReader* reader) {
    auto* label = static_cast<LabelNode*>(node);
    // Worked out first so that the range check covers the two alignment names only; another
    // labelled integer may hold any value and goes on to NodeLoader.
    bool isAlignment = labelNameIs(propertyName, "horizontalAlignment") || labelNameIs(propertyName, "verticalAlignment");
    // Both alignments accept 0, 1 and 2. A value such as 3 or -1 is logged and dropped before the
    // enum cast, and the label keeps the alignment it had.
    if (isAlignment && (integerLabeled < 0 || integerLabeled > 2)) {
        stage::log("SBReader: alignment %d of '%s' is out of range; ignored", integerLabeled, propertyName);
        return;
    }
    if (labelNameIs(propertyName, "horizontalAlignment"))
        label->setHorizontalAlignment(static_cast<stage::TextHAlignment>(integerLabeled));
    else if (labelNameIs(propertyName, "verticalAlignment"))
        label->setVerticalAlignment(static_cast<stage::TextVAlignment>(integerLabeled));
    else
        NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propertyName, integerLabeled, reader);
}

void LabelTTFLoader::onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                                          stage::Size size, SBReader* reader) {
    // The size is split because setDimensions takes width and height as separate arguments.
    if (labelNameIs(propertyName, "dimensions"))
        static_cast<LabelNode*>(node)->setDimensions(size.width, size.height);
    else
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
}

}  // namespace builder
