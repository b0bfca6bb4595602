// Stored account records of any bytes: a record or none, and a decoded record encodes to
// a text that decodes to the same fields without a digest.
#include "ComPlatfrom/common/UserInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto info = stage::account::UserInfo::decode(text);
    if (!info) return 0;
    const auto again = stage::account::UserInfo::decode(info->encode());
    if (!again || again->mType() != info->mType() || again->mAcc() != info->mAcc() ||
        again->mName() != info->mName() || !again->mPwd().empty())
        std::abort();
    return 0;
}
