/*
 * Parses a complete XML text into a tinyxml2 document and replays it as a series of callbacks.
 * parse builds the tree, then sends a visitor through it, and the visitor forwards elements and
 * text to the delegator. The delegator must be set before parse and outlive it; with none set the
 * walk still succeeds silently.
 */
#include "stage/platform/SAXParser.h"

#include <cstring>
#include <vector>

#include "stage/foundation/Log.h"
#include "stage/platform/FileUtils.h"

namespace stage {

bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element,
                              const tinyxml2::XMLAttribute* firstAttribute) {
    // Holds pointers into the document, so nothing is copied. The array itself is gone once this
    // call returns.
    std::vector<const char*> attributes;
    for (const tinyxml2::XMLAttribute* attrib = firstAttribute; attrib; attrib = attrib->Next()) {
        attributes.push_back(attrib->Name());
        attributes.push_back(attrib->Value());
    }
    attributes.push_back(nullptr);
    if (SAXDelegator* delegator = _parser->getDelegator())
        delegator->startElement(_parser, element.Value(), attributes.data());
    // True makes the walk go on into the children.
    return true;
}

bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element) {
    if (SAXDelegator* delegator = _parser->getDelegator())
        delegator->endElement(_parser, element.Value());
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLText& text) {
    if (SAXDelegator* delegator = _parser->getDelegator()) {
        const char* value = text.Value();
        delegator->textHandler(_parser, value, static_cast<int>(std::strlen(value)));
    }
    return true;
}

SAXParser::SAXParser() = default;

SAXParser::~SAXParser() = default;

bool SAXParser::init(const char* /*encoding*/) { return true; }

void SAXParser::setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    if (!xmlData || dataLength == 0) {
        log("SAXParser: empty XML document");
        return false;
    }
    // White space is preserved, so the delegator also gets text events for the indentation between
    // elements.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        log("SAXParser: cannot parse XML: %s", document.ErrorStr());
        return false;
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool SAXParser::parse(const std::string& filename) {
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull())
        return false;
    // data must stay alive until the walk is over, which it does as a local of this method.
    return parse(reinterpret_cast<const char*>(data.getBytes()),
                 static_cast<size_t>(data.getSize()));
}

}  // namespace stage
