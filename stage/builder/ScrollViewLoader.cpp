/*
 * Builds a scroll view from a record's properties. Each handler matches the property's name, sets
 * the view when the name is its own, and otherwise defers to NodeLoader. The casts to ScrollView
 * hold because createNode makes the node. The scrolled content arrives as a node already built
 * from a nested document.
 */
#include "stage/builder/ScrollViewLoader.h"

#include "stage/extension/ScrollView.h"
#include "stage/foundation/Log.h"

#include <cstring>

namespace builder {

using stage::extension::ScrollView;

namespace {
bool scrollNameIs(const char* name, const char* expected) { return std::strcmp(name, expected) == 0; }
}  // namespace

stage::Node* ScrollViewLoader::createNode(stage::Node*, SBReader*) { return ScrollView::create(); }

void ScrollViewLoader::onHandlePropTypeSize(stage::Node* node, stage::Node* parent, const char* propertyName,
                                            stage::Size size, SBReader* reader) {
    // The record's content size becomes the size of the view, not that of the container inside it.
    if (scrollNameIs(propertyName, "contentSize"))
        static_cast<ScrollView*>(node)->setViewSize(size);
    else
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
}

void ScrollViewLoader::onHandlePropTypeCheck(stage::Node* node, stage::Node* parent, const char* propertyName,
                                             bool check, SBReader* reader) {
    if (scrollNameIs(propertyName, "clipsToBounds"))
        static_cast<ScrollView*>(node)->setClippingToBounds(check);
    else if (scrollNameIs(propertyName, "bounces"))
        static_cast<ScrollView*>(node)->setBounceable(check);
    else
        NodeLoader::onHandlePropTypeCheck(node, parent, propertyName, check, reader);
}

void ScrollViewLoader::onHandlePropTypeSBFile(stage::Node* node, stage::Node* parent, const char* propertyName,
                                              stage::Node* sbFileNode, SBReader* reader) {
    if (!scrollNameIs(propertyName, "container"))
        return NodeLoader::onHandlePropTypeSBFile(node, parent, propertyName, sbFileNode, reader);
    // With no nested document the view keeps the container it has, and the inset is left alone.
    if (!sbFileNode) return;
    auto* view = static_cast<ScrollView*>(node);
    view->setContainer(sbFileNode);
    // Must follow setContainer, so that the inset is worked out for the new container.
    view->updateInset();
}

void ScrollViewLoader::onHandlePropTypeFloat(stage::Node* node, stage::Node* parent, const char* propertyName,
                                             float value, SBReader* reader) {
    if (scrollNameIs(propertyName, "scale"))
        node->setScale(value);
    else
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
}

void ScrollViewLoader::onHandlePropTypeIntegerLabeled(stage::Node* node, stage::Node* parent,
                                                      const char* propertyName, int integerLabeled,
                                                      SBReader* reader) {
    if (!scrollNameIs(propertyName, "direction"))
        return NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propertyName, integerLabeled, reader);
    // The range is checked before the cast, since a cast to the enum would let any integer
    // through. Here -1 and 2 pass, while 3 is logged and the view keeps its direction.
    if (integerLabeled < -1 || integerLabeled > 2) {
        stage::log("SBReader: scroll direction %d is out of range; ignored", integerLabeled);
        return;
    }
    static_cast<ScrollView*>(node)->setDirection(static_cast<ScrollView::Direction>(integerLabeled));
}

}  // namespace builder
