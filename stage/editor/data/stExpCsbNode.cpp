/*
 * Decodes one node record in place, using the loader's areas for texts, descriptors and children.
 * The signs of the two indexes decide what the other fields mean, so each accessor tests them
 * before it follows an offset.
 */
#include "stage/editor/data/stExpCsbNode.h"

#include <cstring>

#include "stage/editor/data/CsbLoader.h"

namespace editor {

namespace {

int csbBooleanKind(const char* text) { return text[0] == '0' ? 1 : 2; }

}  // namespace

int stExpCsbNode::GetType(CsbLoader* loader) {
    if (objectIndex >= 0 && attributeIndex < 0) return 3;
    if (objectIndex < 0 && attributeIndex < 0) return 4;
    if (loader == nullptr) return 0;
    // The descriptor's letter counts from 'N': 'S' gives 5, a string. Kinds 1 and 2 just mark a
    // boolean, whose text then decides.
    const int kind = objectIndex >= 0 ? loader->attributeLetter(objectIndex, attributeIndex) - 'N' : childCount;
    if (kind == 1 || kind == 2) return csbBooleanKind(loader->text(valueOffset));
    return kind;
}

char* stExpCsbNode::GetValue(CsbLoader* loader) {
    static char empty[1] = {'\0'};
    if (loader == nullptr) return empty;
    char* value = loader->text(valueOffset);
    if (value[0] == 'n' && std::strcmp(value, "null") == 0 && GetType(loader) == 5) value[0] = '\0';
    return value;
}

const char* stExpCsbNode::GetName(CsbLoader* loader) {
    if (loader == nullptr) return "";
    if (objectIndex >= 0) {
        if (attributeIndex >= 0) return loader->text(loader->attributeNameOffset(objectIndex, attributeIndex));
        const char* value = loader->text(valueOffset);
        // An object node without a text of its own takes the name of its kind.
        return value[0] != '\0' ? value : loader->text(loader->objectNameOffset(objectIndex));
    }
    if (attributeIndex >= 0) return loader->text(childrenOffset);
    return loader->text(valueOffset);
}

int stExpCsbNode::GetChildNum() { return isLeaf() ? 0 : childCount; }

stExpCsbNode* stExpCsbNode::GetChildArray(CsbLoader* loader) {
    if (loader == nullptr || GetChildNum() == 0) return nullptr;
    // The offset counts bytes from the start of the node area, not records.
    return reinterpret_cast<stExpCsbNode*>(loader->_nodes + childrenOffset);
}

}  // namespace editor
