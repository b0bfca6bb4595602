// Passport reply bodies of any bytes through the reply rules: the JSON object or none,
// the "isok" code, and the avatar's image check.
#include "ComPlatfrom/load/PassportReply.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (const auto reply = stage::account::PassportReply::parse(body)) {
        if (reply->kind != stage::BridgeValue::Kind::Dictionary) std::abort();
        (void)stage::account::PassportReply::resultCode(*reply);
    }
    (void)stage::account::PassportReply::isImage(body);
    return 0;
}
