// Keyboard input to a text field: any bytes, cut into typed chunks at 0x7F (one backspace
// each), leave entered text that is valid UTF-8 and a character count that matches it;
// the label shows the text, its bullets or the placeholder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stage/foundation/UTFConvert.h"
#include "stage/text/TextFieldTTF.h"

#include "TypedInput.h"

namespace {

bool isValid(const std::string& text) {
    const auto* p = reinterpret_cast<const UTF8*>(text.data());
    return isLegalUTF8String(&p, p + text.size());
}

int characters(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

void check(stage::TextFieldTTF* field) {
    const std::string& text = field->getString();
    const std::string& shown = field->stage::Label::getString();
    const size_t bulletBytes = 3;
    const bool shownRight = text.empty() ? shown == field->getPlaceHolder()
                                         : (field->isSecureTextEntry() ? shown.size() == text.size() * bulletBytes
                                                                       : shown == text);
    if (!isValid(text) || field->getCharCount() != characters(text) || !shownRight) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* field = new stage::TextFieldTTF;
    field->initWithPlaceHolder("name", "Helvetica", 12);
    if (size > 0 && (data[0] & 1)) field->setSecureTextEntry(true);
    typeChunks(field, data, size, size > 0 ? 1 : 0, check);
    field->release();
    return 0;
}
