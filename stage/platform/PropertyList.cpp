/*
 * Converts XML property lists to value containers and back. Reading parses the text into a
 * tinyxml2 tree, picks the root object, and lets a Reader recurse through it, with convert calling
 * readDict and readArray and they calling convert again. The first failure is kept in the Reader,
 * ends the recursion and empties the output. Writing runs the other way: a Writer, which is a
 * tinyxml2 printer, recurses through the values and collects the text in memory. What it writes
 * must stay acceptable to the Reader.
 */
#include "stage/platform/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include <tinyxml2.h>

namespace stage {

namespace {

using tinyxml2::XMLElement;
using tinyxml2::XMLNode;

// Deeper documents are refused before the recursion can hurt the stack.
constexpr int kMaxDepth = 256;

// Compares against a fixed set, so the answer does not depend on the locale and bytes of
// multi-byte UTF-8 characters, which may be negative chars, are simply not spaces.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// For "  12 " b stops at 2 and e at 4, giving "12". In a text of nothing but spaces b reaches e
// and the result is empty.
std::string trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// What one element turned into.
enum class Converted { VALUE, SKIPPED, FAILED };

class Reader {
public:
    // Message of the first failure, empty while there is none. Later calls to fail leave it alone.
    std::string error;

    // The text content of a leaf element (<key>, <string>, numbers). Child elements are
    // not allowed; comments are ignored.
    bool leafText(const XMLElement* element, std::string& out) {
        out.clear();
        // A comment splits the text into several nodes, so the runs are joined: "ab", a comment
        // and "cd" give "abcd".
        for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
            if (const auto* text = child->ToText()) {
                out += text->Value();
            } else if (child->ToElement()) {
                return fail(element, "unexpected element inside");
            }
        }
        return true;
    }

    // Containers may hold elements, comments and white space, but no text.
    bool checkNoText(const XMLElement* element) {
        for (const XMLNode* child = element->FirstChild(); child; child = child->NextSibling()) {
            if (const auto* text = child->ToText()) {
                // The document is parsed with white space preserved, so the indentation between
                // elements shows up here as text nodes and has to be let through.
                if (!trimmed(text->Value()).empty())
                    return fail(element, "stray text inside");
            }
        }
        return true;
    }

    // Picks the conversion by tag name. out is assigned just before VALUE is returned; on SKIPPED
    // and FAILED it is untouched, and FAILED means that error has been set.
    Converted convert(const XMLElement* element, Value& out, int depth) {
        // The root container is read at depth 0 and its children at 1, so a value at depth 256
        // still converts and one at 257 is refused.
        if (depth > kMaxDepth) {
            fail(element, "nested too deeply");
            return Converted::FAILED;
        }
        const char* name = element->Name();
        std::string text;

        if (std::strcmp(name, "dict") == 0) {
            // Filled locally and then moved, so that a failure halfway leaves nothing in out.
            ValueMap map;
            if (!readDict(element, map, depth))
                return Converted::FAILED;
            out = Value(std::move(map));
            return Converted::VALUE;
        }
        if (std::strcmp(name, "array") == 0) {
            ValueVector vector;
            if (!readArray(element, vector, depth))
                return Converted::FAILED;
            out = Value(std::move(vector));
            return Converted::VALUE;
        }
        if (std::strcmp(name, "string") == 0) {
            if (!leafText(element, text))
                return Converted::FAILED;
            out = Value(text);
            return Converted::VALUE;
        }
        if (std::strcmp(name, "integer") == 0) {
            int value = 0;
            // Numbers are trimmed, so line breaks around the digits do no harm. Strings above are
            // taken as they are, because their white space is content.
            if (!leafText(element, text) || !parseInteger(element, trimmed(text), value))
                return Converted::FAILED;
            out = Value(value);
            return Converted::VALUE;
        }
        if (std::strcmp(name, "real") == 0) {
            double value = 0;
            if (!leafText(element, text) || !parseReal(element, trimmed(text), value))
                return Converted::FAILED;
            out = Value(value);
            return Converted::VALUE;
        }
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
            out = Value(name[0] == 't');
            return Converted::VALUE;
        }
        // The content is not examined. The caller drops the entry, in a dictionary together with
        // its key.
        if (std::strcmp(name, "date") == 0 || std::strcmp(name, "data") == 0)
            return Converted::SKIPPED;

        fail(element, "unknown element");
        return Converted::FAILED;
    }

    // Takes the child elements in pairs, a key and the element after it, and steps on from the
    // value. Entries read before a failure stay in out; the callers discard them.
    bool readDict(const XMLElement* element, ValueMap& out, int depth) {
        if (!checkNoText(element))
            return false;
        const XMLElement* child = element->FirstChildElement();
        while (child) {
            if (std::strcmp(child->Name(), "key") != 0)
                return fail(child, "expected <key>");
            std::string key;
            if (!leafText(child, key))
                return false;
            const XMLElement* valueElement = child->NextSiblingElement();
            if (!valueElement)
                return fail(child, "key without a value");
            // Two keys in a row would otherwise reach convert and be reported as an unknown
            // element, which hides the real mistake.
            if (std::strcmp(valueElement->Name(), "key") == 0)
                return fail(valueElement, "key without a value");
            Value value;
            switch (convert(valueElement, value, depth + 1)) {
            case Converted::FAILED: return false;
            case Converted::SKIPPED: break;
            // With a repeated key the later value replaces the earlier one. A skipped value
            // assigns nothing, so an earlier value under that key survives it.
            case Converted::VALUE: out[key] = std::move(value); break;
            }
            child = valueElement->NextSiblingElement();
        }
        return true;
    }

    // Skipped elements leave no gap: a string, a date and a string give two values, the second at
    // index 1. Positions in the result can therefore differ from those in the file.
    bool readArray(const XMLElement* element, ValueVector& out, int depth) {
        if (!checkNoText(element))
            return false;
        for (const XMLElement* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            Value value;
            switch (convert(child, value, depth + 1)) {
            case Converted::FAILED: return false;
            case Converted::SKIPPED: break;
            case Converted::VALUE: out.push_back(std::move(value)); break;
            }
        }
        return true;
    }

    // Decimal (or 0x hexadecimal) with an optional sign, within 64 bits; the value kept is
    // the low 32 bits read as a signed int.
    bool parseInteger(const XMLElement* element, const std::string& text, int& out) {
        const char* p = text.data();
        const char* end = p + text.size();
        bool negative = false;
        // The sign is taken off by hand because from_chars accepts none when it reads into an
        // unsigned type.
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        int base = 10;
        // from_chars does not know the 0x prefix either. At least one character must follow it; a
        // bare "0x" is read as decimal, stops at the x and is refused below.
        if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        }
        uint64_t magnitude = 0;
        auto [last, ec] = std::from_chars(p, end, magnitude, base);
        // The whole text must be used up: "12a" stops at the a and is refused, as is an empty text
        // or a sign alone.
        if (p == end || ec != std::errc() || last != end)
            return fail(element, "not an integer");
        // The negative side reaches one further than the positive side of a signed 64-bit number:
        // a magnitude of 9223372036854775808 passes, one more does not. Without a minus sign the
        // full unsigned range is accepted.
        if (negative && magnitude > uint64_t(std::numeric_limits<int64_t>::max()) + 1)
            return fail(element, "integer out of range");
        // Negating in unsigned arithmetic wraps by definition, where a signed negation could
        // overflow. Keeping the low 32 bits makes 4294967295 come out as -1 and 4294967296 as 0.
        const uint64_t bits = negative ? uint64_t(0) - magnitude : magnitude;
        out = static_cast<int32_t>(static_cast<uint32_t>(bits));
        return true;
    }

    bool parseReal(const XMLElement* element, const std::string& text, double& out) {
        const char* p = text.data();
        const char* end = p + text.size();
        // from_chars accepts a leading minus but no plus, so the plus is stepped over.
        if (p < end && *p == '+')
            ++p;
        auto [last, ec] = std::from_chars(p, end, out);
        // A well-formed number beyond the range of a double is accepted rather than refused; text
        // that is not a number, or has something after it, is an error.
        if (p == end || last != end ||
            (ec != std::errc() && ec != std::errc::result_out_of_range))
            return fail(element, "not a real number");
        return true;
    }

    bool fail(const XMLElement* element, const char* what) {
        if (error.empty()) {
            error = std::string(what) + " <" + element->Name() + "> at line " +
                    std::to_string(element->GetLineNum());
        }
        return false;
    }
};

// Finds the root object: the one element inside <plist>, or a bare root element.
const XMLElement* rootObject(const tinyxml2::XMLDocument& doc, Reader& reader) {
    const XMLElement* root = doc.RootElement();
    if (!root) {
        reader.error = "no root element";
        return nullptr;
    }
    if (std::strcmp(root->Name(), "plist") != 0)
        return root;
    if (!reader.checkNoText(root))
        return nullptr;
    const XMLElement* object = root->FirstChildElement();
    if (!object) {
        reader.fail(root, "no object inside");
        return nullptr;
    }
    if (object->NextSiblingElement()) {
        reader.fail(root, "more than one object inside");
        return nullptr;
    }
    return object;
}

// Shared body of both public readers. Container and rootName must agree: ValueMap goes with "dict"
// and ValueVector with "array". A null object after the parsing step stands for a failure whose
// message is in the reader.
template <typename Container>
PropertyList::Result read(const char* text, size_t length, Container& out, std::string* error,
                          const char* rootName) {
    // Cleared up front because the WRONG_ROOT return below does not pass the clear at the end.
    out.clear();
    Reader reader;
    // Entities are replaced and white space is kept, so that strings arrive unchanged. The
    // document owns the nodes, so object is valid only while doc lives.
    tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
    const XMLElement* object = nullptr;
    if (!text || length == 0) {
        reader.error = "empty document";
    } else if (doc.Parse(text, length) != tinyxml2::XML_SUCCESS) {
        reader.error = doc.ErrorStr();
    } else {
        object = rootObject(doc, reader);
    }
    if (object && std::strcmp(object->Name(), rootName) != 0) {
        // Check the document anyway: a broken file should say so, not "wrong kind".
        Value ignored;
        if (reader.convert(object, ignored, 0) == Converted::FAILED)
            object = nullptr;
        else
            return PropertyList::Result::WRONG_ROOT;
    }
    bool ok = false;
    if (object) {
        // Decided at compile time, since the two methods take different container types and the
        // branch not taken would not compile.
        if constexpr (std::is_same_v<Container, ValueMap>)
            ok = reader.readDict(object, out, 0);
        else
            ok = reader.readArray(object, out, 0);
    }
    if (!ok) {
        // Drops the entries that were read before the failure.
        out.clear();
        if (error)
            *error = reader.error;
        return PropertyList::Result::MALFORMED;
    }
    return PropertyList::Result::OK;
}

// ---------------------------------------------------------------------------------------
// Writing

// A printer whose leaf texts are escaped by us, so that every string reads back
// exactly: carriage returns and all-white-space texts would otherwise be changed by the
// parser's newline and white-space handling.
class Writer : public tinyxml2::XMLPrinter {
public:
    // With no file given the printer collects its output in memory, where CStr finds it. The
    // second argument turns compact mode off, so containers are indented.
    Writer() : XMLPrinter(nullptr, false) {}

    // Writes an element holding text and nothing else. An empty text gives a self-closed element,
    // which leafText reads back as an empty string.
    void leaf(const char* name, const std::string& text) {
        OpenElement(name);
        if (!text.empty()) {
            // OpenElement leaves the start tag unfinished so that attributes can follow. This
            // writes the pending ">"; without it the text would land inside the tag.
            SealElementIfJustOpened();
            const std::string escaped = escape(text);
            // Goes past PushText, which would escape the ampersands of the finished text a second
            // time.
            Write(escaped.data(), escaped.size());
        }
        // Compact closing keeps the end tag right behind the text. A line break and indentation
        // there would be read back as part of the string.
        CloseElement(true);
    }

    void empty(const char* name) {
        OpenElement(name);
        CloseElement(true);
    }

    // Writes one value, recursing through containers. The kinds handled here must match those in
    // writable.
    void value(const Value& v) {
        char buf[64];
        switch (v.getType()) {
        case Value::Type::INTEGER:
            leaf("integer", std::to_string(v.asInt()));
            break;
        case Value::Type::FLOAT: {
            // The shortest text that reads back as the same float.
            auto res = std::to_chars(buf, buf + sizeof(buf), v.asFloat());
            leaf("real", std::string(buf, res.ptr));
            break;
        }
        case Value::Type::DOUBLE: {
            auto res = std::to_chars(buf, buf + sizeof(buf), v.asDouble());
            leaf("real", std::string(buf, res.ptr));
            break;
        }
        case Value::Type::BOOLEAN:
            empty(v.asBool() ? "true" : "false");
            break;
        case Value::Type::STRING:
            leaf("string", v.asString());
            break;
        case Value::Type::VECTOR:
            vector(v.asValueVector());
            break;
        case Value::Type::MAP:
            map(v.asValueMap());
            break;
        default:
            // NONE, BYTE and INT_KEY_MAP have no property-list form.
            break;
        }
    }

    // map asks this before it writes a key. If a kind passed here but value wrote nothing for it,
    // the file would hold a key without a value, which readDict refuses.
    static bool writable(const Value& v) {
        switch (v.getType()) {
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
        case Value::Type::BOOLEAN:
        case Value::Type::STRING:
        case Value::Type::VECTOR:
        case Value::Type::MAP:
            return true;
        default:
            return false;
        }
    }

    void map(const ValueMap& m) {
        // Sorts pointers to the entries, which spares copying whole subtrees. They stay valid
        // because m does not change meanwhile.
        std::vector<const ValueMap::value_type*> entries;
        entries.reserve(m.size());
        for (const auto& entry : m) {
            if (writable(entry.second))
                entries.push_back(&entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        OpenElement("dict");
        for (const auto* entry : entries) {
            leaf("key", entry->first);
            value(entry->second);
        }
        CloseElement();
    }

    // An element without a property-list form writes nothing, so those after it move down by one
    // when the file is read back.
    void vector(const ValueVector& v) {
        OpenElement("array");
        for (const auto& element : v)
            value(element);
        CloseElement();
    }

private:
    static std::string escape(const std::string& text) {
        const bool allSpace = std::all_of(text.begin(), text.end(), isSpace);
        std::string out;
        out.reserve(text.size() + 8);
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '&') {
                out += "&amp;";
            } else if (c == '<') {
                out += "&lt;";
            } else if (c == '>') {
                out += "&gt;";
            } else if (c == '\r' || (allSpace && i == 0)) {
                // One reference is enough to stop a text from being all white space: two spaces
                // become "&#32; ". A carriage return becomes "&#13;", since a bare one would be
                // read back as a line feed.
                out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
            } else {
                out += c;
            }
        }
        return out;
    }
};

}  // namespace

PropertyList::Result PropertyList::readDictionary(const char* text, size_t length, ValueMap& out,
                                                  std::string* error) {
    return read(text, length, out, error, "dict");
}

PropertyList::Result PropertyList::readArray(const char* text, size_t length, ValueVector& out,
                                             std::string* error) {
    return read(text, length, out, error, "array");
}

// Declaration, start tag, attribute and content must be issued in this order: the printer writes
// as it is called, and an attribute can be added only while its start tag is still open.
std::string PropertyList::writeDictionary(const ValueMap& dict) {
    Writer writer;
    writer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    writer.OpenElement("plist");
    writer.PushAttribute("version", "1.0");
    writer.map(dict);
    writer.CloseElement();
    // CStrSize counts the terminating zero, which does not belong in the string.
    return std::string(writer.CStr(), static_cast<size_t>(writer.CStrSize() - 1));
}

}  // namespace stage
