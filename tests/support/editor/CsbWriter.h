#pragma once

// The project's own writer of packed editor files (".csb"): every packed reader is tested
// on files made here. Two ways in:
//  - from a JSON document: objects become object nodes named by their member name, arrays
//    array nodes, scalars attribute nodes of the matching type letter (booleans written
//    as "1" and "0", null as "null", numbers as their shortest JSON text); member order is
//    kept;
//  - from a node-by-node description (CsbTree), for the forms a JSON document cannot
//    express: leaf nodes, raw type letters and indexes. Hostile offsets are made by
//    laying a tree out (layOutCsb), changing fields of the body, and finishing the file.
// Children are laid out as one run after their parent's record, in breadth-first order;
// equal texts are stored once, except "null" (a reader empties a "null" string in place).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

namespace stage::test {

// An object kind: its name and its attribute descriptors (type letter, name).
struct CsbKind {
    std::string name;
    std::vector<std::pair<char, std::string>> attributes;
    uint8_t tag = 0;  // the unread first byte of the record
};

struct CsbNode {
    int16_t objectIndex = -1;
    int16_t attributeIndex = -1;
    // A leaf (no kind, an attribute) keeps its value kind where others keep the count.
    uint8_t leafKind = 0;
    std::string value;
    // A leaf's name, stored where other nodes keep their children.
    std::string leafName;
    std::vector<CsbNode> children;

    bool isLeaf() const { return objectIndex < 0 && attributeIndex >= 0; }

    static CsbNode object(int16_t kind, std::string value, std::vector<CsbNode> children = {});
    static CsbNode array(std::string value, std::vector<CsbNode> children = {});
    static CsbNode attribute(int16_t kind, int16_t attribute, std::string value, std::vector<CsbNode> children = {});
    static CsbNode leaf(uint8_t valueKind, std::string name, std::string value);
};

struct CsbTree {
    std::vector<CsbKind> kinds;
    CsbNode root;
};

// Field offsets inside the records and the header.
namespace csb {
constexpr size_t kHeaderSize = 88;
constexpr size_t kInflatedSizeField = 64;
constexpr size_t kStoredSizeField = 68;
constexpr size_t kAttributeAreaField = 76;
constexpr size_t kNodeAreaField = 80;
constexpr size_t kStringAreaField = 84;
constexpr size_t kObjectIndexField = 0;
constexpr size_t kAttributeIndexField = 2;
constexpr size_t kChildCountField = 4;
constexpr size_t kValueOffsetField = 8;
constexpr size_t kChildrenOffsetField = 12;
constexpr size_t kObjectNameField = 4;
constexpr size_t kObjectFirstAttributeField = 8;
constexpr size_t kAttributeNameField = 4;
}  // namespace csb

// A laid-out body and where its parts lie (offsets from the body's start).
struct CsbBody {
    std::string bytes;
    uint32_t attributesAt = 0;
    uint32_t nodesAt = 0;
    uint32_t stringsAt = 0;
    // The record of each node, numbered in the tree's pre-order (the root is 0).
    std::vector<uint32_t> records;

    uint32_t record(size_t node) const { return records.at(node); }
    uint32_t objectRecord(size_t kind) const { return uint32_t(kind * 12); }
    void setU8(size_t at, uint8_t v);
    void setU16(size_t at, uint16_t v);
    void setU32(size_t at, uint32_t v);
    uint32_t u32(size_t at) const;
};

// Lays out a tree; false (with a reason) when a node has more than 255 children.
bool layOutCsb(const CsbTree& tree, CsbBody& body, std::string* error = nullptr);
// The header and the body, stored as is or as one zlib stream.
std::string finishCsb(const CsbBody& body, bool compress);
// layOutCsb then finishCsb; empty when the tree cannot be laid out.
std::string writeCsb(const CsbTree& tree, bool compress);

// The tree of a JSON document whose root is an object or an array.
bool csbTreeFromJson(const rapidjson::Value& document, CsbTree& tree, std::string* error = nullptr);
// A packed file of a JSON text; false (with a reason) for text that does not parse or
// cannot be packed.
bool packJson(const std::string& json, bool compress, std::string& file, std::string* error = nullptr);

// Header fields of a finished file.
void setCsbHeaderU32(std::string& file, size_t field, uint32_t v);
uint32_t csbHeaderU32(const std::string& file, size_t field);

}  // namespace stage::test
