// Feeds arbitrary bytes to the UTF-8/UTF-16 validators and converters, the Base64 decoder and
// the number reader. Target buffers are sized exactly to the most valid input can produce,
// so any write beyond that is caught.
#include "stage/foundation/Base64.h"
#include "stage/foundation/StringUtils.h"
#include "stage/foundation/UTFConvert.h"
#include "stage/foundation/Utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const UTF8* begin = data;
    const UTF8* end = data + size;

    (void)getUTF8StringLength(text.c_str());
    const UTF8* cursor = begin;
    (void)isLegalUTF8String(&cursor, end);

    for (int flags : {UTF_STRICT, UTF_LENIENT}) {
        std::unique_ptr<UTF16[]> units(new UTF16[size + 1]);
        const UTF8* s = begin;
        UTF16* t = units.get();
        ConvertUTF8toUTF16(&s, end, &t, units.get() + size, flags);

        std::unique_ptr<UTF32[]> points(new UTF32[size + 1]);
        s = begin;
        UTF32* t32 = points.get();
        ConvertUTF8toUTF32(&s, end, &t32, points.get() + size, flags);

        // The bytes read as UTF-16 units; each unit becomes at most three bytes.
        const size_t count = size / 2;
        std::unique_ptr<UTF16[]> wide(new UTF16[count + 1]);
        for (size_t i = 0; i < count; ++i) wide[i] = static_cast<UTF16>(data[2 * i] | (data[2 * i + 1] << 8));
        std::unique_ptr<UTF8[]> narrow(new UTF8[3 * count + 1]);
        const UTF16* ws = wide.get();
        UTF8* nt = narrow.get();
        ConvertUTF16toUTF8(&ws, wide.get() + count, &nt, narrow.get() + 3 * count, flags);
        if (flags == UTF_STRICT) {
            std::string out;
            stage::StringUtils::UTF16ToUTF8(std::u16string(wide.get(), count), out);
        }
    }

    std::u16string u16;
    stage::StringUtils::UTF8ToUTF16(text, u16);
    (void)stage::StringUtils::getCharacterCountInUTF8String(text);

    unsigned char* decoded = nullptr;
    int n = base64Decode(data, static_cast<unsigned int>(size), &decoded);
    if (decoded && n > 0) {
        volatile unsigned char sink = decoded[n - 1];
        (void)sink;
    }
    std::free(decoded);

    (void)stage::utils::atof(text.c_str());
    return 0;
}
