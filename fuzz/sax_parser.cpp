// The SAX parser: any bytes give events or a refusal, never a crash. The delegate reads
// every name, attribute and text run it is given, and checks that starts and ends pair up.
#include "stage/platform/SAXParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Reader : public stage::SAXDelegator {
public:
    void startElement(void*, const char* name, const char** atts) override {
        sink ^= static_cast<unsigned char>(std::strlen(name));
        for (const char** a = atts; a && *a; ++a) sink ^= static_cast<unsigned char>(std::strlen(*a));
        ++depth;
    }
    void endElement(void*, const char* name) override {
        sink ^= static_cast<unsigned char>(std::strlen(name));
        if (--depth < 0) std::abort();
    }
    void textHandler(void*, const char* s, int len) override {
        if (len < 0) std::abort();
        for (int i = 0; i < len; ++i) sink ^= static_cast<unsigned char>(s[i]);
    }

    int depth = 0;
    volatile unsigned char sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> text(data, data + size);  // exact-size block: over-reads show
    Reader reader;
    stage::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&reader);
    if (parser.parse(text.data(), text.size()) && reader.depth != 0) std::abort();
    return 0;
}
