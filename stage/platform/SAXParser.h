#pragma once

#include <cstddef>
#include <string>

#include <tinyxml2.h>

namespace stage {

class SAXParser;

// Receiver of the events of a SAXParser walk. ctx is the parser itself. Strings live
// only for the duration of the call.
class SAXDelegator {
public:
    virtual ~SAXDelegator() {}

    // atts: name, value, name, value, ..., null (just null for no attributes).
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // A text run, entities already replaced; len is its length in bytes.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

// Event-style reading of an XML document: the whole text is parsed first, then walked,
// and every element start, element end and text run goes to the delegate in document
// order. One thread at a time.
class SAXParser {
public:
    SAXParser();
    ~SAXParser();

    // Kept for callers that name an encoding; the text is always read as UTF-8. True.
    bool init(const char* encoding);

    // Parses and walks length bytes of XML. False, with no events and a log line, when
    // the text is not well-formed XML.
    bool parse(const char* xmlData, size_t dataLength);
    // The same over a file read through FileUtils; false when it cannot be read.
    bool parse(const std::string& filename);

    // Not owned.
    void setDelegator(SAXDelegator* delegator);
    SAXDelegator* getDelegator() const { return _delegator; }

private:
    SAXDelegator* _delegator = nullptr;
};

// Turns a document walk into delegate calls for one parser.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;
    // Nodes the XML library keeps without interpreting (such as a document type) give no
    // event.
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXParser* _parser;
};

}  // namespace stage
