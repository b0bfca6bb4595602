// Keyboard input to the widget set's inner text field: any bytes, cut into typed chunks
// at 0x7F (one backspace each), with a maximum length and the password mask chosen by the
// first byte. The entered text stays valid UTF-8 and within the maximum, and the label
// shows the mask once per character, the text, or the placeholder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stage/foundation/UTFConvert.h"
#include "stage/ui/UISTTextField.h"

#include "TypedInput.h"

namespace {

using stage::ui::UISTTextField;

bool isValid(const std::string& text) {
    const auto* p = reinterpret_cast<const UTF8*>(text.data());
    return isLegalUTF8String(&p, p + text.size());
}

void check(UISTTextField* field) {
    const std::string& text = field->getString();
    const std::string& shown = field->stage::Label::getString();
    const int count = UISTTextField::characterCount(text);
    bool shownRight = false;
    if (text.empty())
        shownRight = shown == field->getPlaceHolder();
    else if (field->isPasswordEnabled())
        shownRight = shown == std::string(static_cast<size_t>(count), '#');
    else
        shownRight = shown == text;
    if (!isValid(text) || count > field->getMaxLength() || field->getCharCount() != count || !shownRight)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* field = new UISTTextField;
    field->initWithPlaceHolder("name", "Helvetica", 12);
    field->setDelegate(field);
    field->setPasswordStyleText("#");
    field->setMaxLengthEnabled(true);
    field->setMaxLength(size > 0 ? (data[0] >> 1) & 0x1F : 8);
    if (size > 0 && (data[0] & 1)) field->setPasswordEnabled(true);
    typeChunks(field, data, size, size > 0 ? 1 : 0, check);
    field->release();
    return 0;
}
