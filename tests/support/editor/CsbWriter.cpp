/*
 * Builds packed CSB files in three steps. JsonToCsb turns a parsed JSON document into a tree of
 * nodes and a table of object kinds; layOutCsb places that tree in a body of four consecutive
 * areas (kinds, attributes, nodes, strings); finishCsb puts the header in front and deflates the
 * body if asked. Between the last two steps the body's bytes can still be changed, with its
 * recorded offsets telling where each node lies. Integers are written in the byte order of the
 * machine.
 */
#include "support/editor/CsbWriter.h"

#include <zlib.h>

#include <cstring>
#include <deque>
#include <map>

#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace stage::test {

// Builds a node that refers to an entry of the tree's kinds by its index; the attribute index
// keeps its default.
CsbNode CsbNode::object(int16_t kind, std::string value, std::vector<CsbNode> children) {
    CsbNode node;
    node.objectIndex = kind;
    node.value = std::move(value);
    node.children = std::move(children);
    return node;
}

CsbNode CsbNode::array(std::string value, std::vector<CsbNode> children) {
    CsbNode node;
    node.value = std::move(value);
    node.children = std::move(children);
    return node;
}

CsbNode CsbNode::attribute(int16_t kind, int16_t attribute, std::string value, std::vector<CsbNode> children) {
    CsbNode node;
    node.objectIndex = kind;
    node.attributeIndex = attribute;
    node.value = std::move(value);
    node.children = std::move(children);
    return node;
}

// In the file, a leaf's kind takes the byte where other nodes hold their child count, and its
// name's offset takes the place of the children's.
CsbNode CsbNode::leaf(uint8_t valueKind, std::string name, std::string value) {
    CsbNode node;
    node.attributeIndex = 0;
    node.leafKind = valueKind;
    node.leafName = std::move(name);
    node.value = std::move(value);
    return node;
}

void CsbBody::setU8(size_t at, uint8_t v) { bytes.at(at) = static_cast<char>(v); }

void CsbBody::setU16(size_t at, uint16_t v) {
    // Called for its check alone: at() throws std::out_of_range if the last byte to be written
    // lies outside the body, before memcpy writes without checking.
    bytes.at(at + 1);
    std::memcpy(&bytes[at], &v, sizeof v);
}

void CsbBody::setU32(size_t at, uint32_t v) {
    bytes.at(at + 3);
    std::memcpy(&bytes[at], &v, sizeof v);
}

// Copies the bytes out rather than casting the pointer, so any offset works, aligned or not.
uint32_t CsbBody::u32(size_t at) const {
    bytes.at(at + 3);
    uint32_t v;
    std::memcpy(&v, &bytes[at], sizeof v);
    return v;
}

namespace {

// Collects NUL-terminated texts and hands out offsets from the start of the area. They stay valid
// as more is added, since text is only appended: x gets 0, name gets 2, and a second x gets 0
// again.
class StringArea {
public:
    // Equal texts are stored once, except "null": reading a string node of that text
    // empties it in place, which must not change the nodes that share it.
    uint32_t shared(const std::string& text) {
        if (text == "null") return add(text);
        auto it = _names.find(text);
        if (it != _names.end()) return it->second;
        const uint32_t at = add(text);
        _names.emplace(text, at);
        return at;
    }
    uint32_t add(const std::string& text) {
        const auto at = uint32_t(_bytes.size());
        _bytes.append(text.c_str());  // a text ends at its first NUL
        _bytes.push_back('\0');
        return at;
    }
    const std::string& bytes() const { return _bytes; }

private:
    std::string _bytes;
    std::map<std::string, uint32_t> _names;
};

void appendU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Numbers a node before its children and a whole subtree before the next sibling. Nodes are known
// by their address, so the tree must not change while the numbers are in use.
void preOrder(const CsbNode& node, std::map<const CsbNode*, size_t>& numbers) {
    numbers.emplace(&node, numbers.size());
    for (const CsbNode& child : node.children) preOrder(child, numbers);
}

}  // namespace

// Returns false, with body untouched, when a node has too many children. Records have fixed sizes:
// 12 bytes for a kind, 8 for an attribute and 16 for a node.
bool layOutCsb(const CsbTree& tree, CsbBody& body, std::string* error) {
    StringArea strings;
    std::string objects;
    std::string attributes;
    for (const CsbKind& kind : tree.kinds) {
        objects.push_back(static_cast<char>(kind.tag));
        objects.append(3, '\0');
        appendU32(objects, strings.shared(kind.name));
        // Taken before this kind's own attributes are added, so it points at the first of them:
        // after a first kind with two attributes, the second kind gets 16.
        appendU32(objects, uint32_t(attributes.size()));
        for (const auto& [letter, name] : kind.attributes) {
            attributes.push_back(letter);
            attributes.append(3, '\0');
            appendU32(attributes, strings.shared(name));
        }
    }

    // Breadth first: each node's children take the next free run of records.
    std::vector<const CsbNode*> order{&tree.root};
    std::vector<uint32_t> firstChild;
    // The list grows while it is walked, hence the index instead of an iterator. If the root has
    // children a and b, and a has two of its own, the first-child numbers are 1 for the root, 3
    // for a and 5 for b.
    for (size_t i = 0; i < order.size(); ++i) {
        const CsbNode& node = *order[i];
        // The count has a single byte in the node record.
        if (!node.isLeaf() && node.children.size() > 255) {
            if (error) *error = "a node has " + std::to_string(node.children.size()) + " children (255 at most)";
            return false;
        }
        firstChild.push_back(uint32_t(order.size()));
        if (node.isLeaf()) continue;
        for (const CsbNode& child : node.children) order.push_back(&child);
    }

    std::string nodes;
    for (size_t i = 0; i < order.size(); ++i) {
        const CsbNode& node = *order[i];
        const uint32_t value = strings.shared(node.value);
        // A child offset counts from the start of the node area, 16 bytes a record; a node without
        // children gets 0.
        const uint32_t childrenOrName =
            node.isLeaf() ? strings.shared(node.leafName) : (node.children.empty() ? 0 : firstChild[i] * 16);
        const auto object = static_cast<uint16_t>(node.objectIndex);
        const auto attribute = static_cast<uint16_t>(node.attributeIndex);
        nodes.append(reinterpret_cast<const char*>(&object), 2);
        nodes.append(reinterpret_cast<const char*>(&attribute), 2);
        nodes.push_back(static_cast<char>(node.isLeaf() ? node.leafKind : uint8_t(node.children.size())));
        nodes.append(3, '\0');
        appendU32(nodes, value);
        appendU32(nodes, childrenOrName);
    }

    body = CsbBody();
    // Offsets count from the start of the body, where the kinds lie. One kind with two attributes
    // and three nodes gives 12, 28 and 76.
    body.attributesAt = uint32_t(objects.size());
    body.nodesAt = body.attributesAt + uint32_t(attributes.size());
    body.stringsAt = body.nodesAt + uint32_t(nodes.size());
    body.bytes = objects + attributes + nodes + strings.bytes();
    // Whole words, so that a file placed at the end of a page keeps its body aligned.
    body.bytes.resize((body.bytes.size() + 3) / 4 * 4, '\0');

    // Records lie breadth first, but body.records is indexed depth first. For a root with children
    // a and b, where a has one child, that child is number 2 yet lies in the fourth record, at
    // nodesAt + 48.
    std::map<const CsbNode*, size_t> numbers;
    preOrder(tree.root, numbers);
    body.records.assign(order.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) body.records[numbers.at(order[i])] = body.nodesAt + uint32_t(i * 16);
    return true;
}

std::string finishCsb(const CsbBody& body, bool compress) {
    std::string file(csb::kHeaderSize, '\0');
    std::memcpy(&file[0], "stage editor data", 17);
    std::memcpy(&file[32], "1.0", 3);
    // The length before compression, written in both cases. The stored size is set only for a
    // compressed body and otherwise stays at the 0 the header was filled with.
    setCsbHeaderU32(file, csb::kInflatedSizeField, uint32_t(body.bytes.size()));
    setCsbHeaderU32(file, csb::kAttributeAreaField, body.attributesAt);
    setCsbHeaderU32(file, csb::kNodeAreaField, body.nodesAt);
    setCsbHeaderU32(file, csb::kStringAreaField, body.stringsAt);
    if (!compress) return file + body.bytes;

    // compress2 takes the room available in size and leaves the length used there, so the buffer
    // is cut to it afterwards.
    uLongf size = compressBound(uLong(body.bytes.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(body.bytes.data()),
              uLong(body.bytes.size()), Z_BEST_COMPRESSION);
    packed.resize(size);
    setCsbHeaderU32(file, csb::kStoredSizeField, uint32_t(size));
    return file + packed;
}

std::string writeCsb(const CsbTree& tree, bool compress) {
    CsbBody body;
    return layOutCsb(tree, body) ? finishCsb(body, compress) : std::string();
}

namespace {

class JsonToCsb {
public:
    explicit JsonToCsb(CsbTree& tree) : _tree(tree) {}

    // Converts one object or array, calling itself for nested ones. The scalar members are
    // gathered first, because their attribute nodes need the index of the finished kind. Children
    // then follow in document order: with x 1, a nested c and y 2, x is attribute 0, c a subtree
    // and y attribute 1.
    bool node(const rapidjson::Value& value, const std::string& name, CsbNode& out) {
        if (value.IsObject()) {
            CsbKind kind{name, {}, 0};
            for (const auto& member : value.GetObject())
                if (isScalar(member.value)) kind.attributes.emplace_back(letter(member.value), member.name.GetString());
            int16_t index;
            if (!kindIndex(kind, index)) return false;
            out = CsbNode::object(index, name);
            int16_t attribute = 0;
            for (const auto& member : value.GetObject()) {
                CsbNode child;
                if (isScalar(member.value))
                    child = CsbNode::attribute(index, attribute++, text(member.value));
                else if (!node(member.value, member.name.GetString(), child))
                    return false;
                out.children.push_back(std::move(child));
            }
            return true;
        }
        if (value.IsArray()) {
            // Scalar elements are attributes of a kind of the array's own.
            CsbKind kind{"", {}, 0};
            for (const auto& element : value.GetArray())
                if (isScalar(element)) kind.attributes.emplace_back(letter(element), "");
            // An array without scalars registers no kind and leaves the index unused.
            int16_t index = -1;
            if (!kind.attributes.empty() && !kindIndex(kind, index)) return false;
            out = CsbNode::array(name);
            int16_t attribute = 0;
            for (const auto& element : value.GetArray()) {
                CsbNode child;
                if (isScalar(element))
                    child = CsbNode::attribute(index, attribute++, text(element));
                else if (!node(element, "", child))
                    return false;
                out.children.push_back(std::move(child));
            }
            return true;
        }
        // Reached for a scalar root alone, as nested scalars become attributes before any call.
        return fail("the document's root is neither an object nor an array");
    }

    std::string error;

private:
    static bool isScalar(const rapidjson::Value& v) { return !v.IsObject() && !v.IsArray(); }

    // The letter is part of the kind, so two objects that differ just in a flag being true or
    // false get separate kinds. All numbers share T.
    static char letter(const rapidjson::Value& v) {
        if (v.IsNull()) return 'N';
        if (v.IsFalse()) return 'O';
        if (v.IsTrue()) return 'P';
        if (v.IsString()) return 'S';
        return 'T';
    }

    // A JSON null and the string null give the same text; the letter in the kind tells them apart.
    static std::string text(const rapidjson::Value& v) {
        if (v.IsNull()) return "null";
        if (v.IsBool()) return v.IsTrue() ? "1" : "0";
        if (v.IsString()) return std::string(v.GetString(), v.GetStringLength());
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        v.Accept(writer);
        return buffer.GetString();
    }

    // Finds an equal kind or appends a new one. Equal means the same name and the same letters and
    // names in the same order; the NUL after each part keeps neighbouring names from running
    // together. Indexes must fit an int16_t, so the last one is 32767, but a known kind is still
    // found when the table is full.
    bool kindIndex(const CsbKind& kind, int16_t& index) {
        if (kind.attributes.size() > 32767) return fail("an object has more than 32,767 values");
        std::string key = kind.name + '\0';
        for (const auto& [l, n] : kind.attributes) key += l + n + '\0';
        auto it = _kinds.find(key);
        if (it == _kinds.end()) {
            if (_tree.kinds.size() > 32767) return fail("more than 32,768 object kinds");
            it = _kinds.emplace(key, int16_t(_tree.kinds.size())).first;
            _tree.kinds.push_back(kind);
        }
        index = it->second;
        return true;
    }

    bool fail(const std::string& why) {
        error = why;
        return false;
    }

    CsbTree& _tree;
    std::map<std::string, int16_t> _kinds;
};

}  // namespace

// Clears the tree first. After a failure it may hold some kinds already, so its content counts
// only when the result is true.
bool csbTreeFromJson(const rapidjson::Value& document, CsbTree& tree, std::string* error) {
    tree = CsbTree();
    JsonToCsb convert(tree);
    if (convert.node(document, "", tree.root)) return true;
    if (error) *error = convert.error;
    return false;
}

bool packJson(const std::string& json, bool compress, std::string& file, std::string* error) {
    rapidjson::Document document;
    // Full precision gives the double nearest to each decimal, which text() then prints again for
    // the file.
    document.Parse<rapidjson::kParseFullPrecisionFlag>(json.c_str(), json.size());
    if (document.HasParseError()) {
        if (error)
            *error = std::string("JSON error at offset ") + std::to_string(document.GetErrorOffset()) + ": " +
                     rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    CsbTree tree;
    CsbBody body;
    // The first step to fail fills in the error, and file is assigned only after both have
    // succeeded.
    if (!csbTreeFromJson(document, tree, error) || !layOutCsb(tree, body, error)) return false;
    file = finishCsb(body, compress);
    return true;
}

void setCsbHeaderU32(std::string& file, size_t field, uint32_t v) {
    // The same check as in the body's setters, here against the whole file; field is a byte offset
    // from its start.
    file.at(field + 3);
    std::memcpy(&file[field], &v, sizeof v);
}

uint32_t csbHeaderU32(const std::string& file, size_t field) {
    file.at(field + 3);
    uint32_t v;
    std::memcpy(&v, &file[field], sizeof v);
    return v;
}

}  // namespace stage::test
