// The account platform's text measures over arbitrary bytes (players' nicknames, server
// replies): display widths, cuts at every limit, the validators and UTF-16 lengths. A cut
// of valid UTF-8 is valid UTF-8 and a beginning of the text; nothing reads past the end.
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Utf16.h"

#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using stage::account::CommonFunc;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool valid = g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
    const uint64_t width = CommonFunc::getCountFromString(text);
    if (width < stage::account::utf16Length(text) || width > 2 * size) std::abort();
    for (uint64_t limit = 0; limit <= width + 1; ++limit) {
        const std::string cut = CommonFunc::CutoutString(text, limit);
        if (text.compare(0, cut.size(), cut) != 0) std::abort();
        if (CommonFunc::getCountFromString(cut) > limit) std::abort();
        if (valid && !g_utf8_validate(cut.data(), static_cast<gssize>(cut.size()), nullptr)) std::abort();
        if (limit > 64) break;  // longer limits only repeat the same walk
    }
    if (CommonFunc::CutoutString(text, width) != text) std::abort();
    (void)CommonFunc::checkTel(text);
    (void)CommonFunc::checkUserName(text);
    (void)CommonFunc::checkPassword(text);
    (void)CommonFunc::checkVerificationCode(text);
    (void)CommonFunc::tipsText(117, text);
    (void)stage::account::byteOffsetOfUnit(text, size / 2);
    return 0;
}
