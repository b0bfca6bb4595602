#include "classes/utils/src/custom_utils.h"
#include "classes/utils/src/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const unsigned char* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(Md5Test, PublishedVectors) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(custom_utils::md5Buf(bytes(c.input), static_cast<unsigned int>(c.input.size())), c.digest)
            << c.input;
}

TEST(Md5Test, EmptyOrNullInputGivesTheEmptyString) {
    EXPECT_EQ(custom_utils::md5Buf(nullptr, 5), "");
    EXPECT_EQ(custom_utils::md5Buf(bytes("abc"), 0), "");
}

TEST(Md5Test, PiecewiseUpdatesMatchOneUpdate) {
    std::string input;
    for (int i = 0; i < 1000; ++i) input.push_back(static_cast<char>(i * 7));
    const std::string whole = custom_utils::md5Buf(bytes(input), static_cast<unsigned int>(input.size()));
    for (unsigned int step : {1u, 3u, 55u, 63u, 64u, 65u, 200u}) {
        Md5Context context;
        Md5Initialise(&context);
        for (size_t at = 0; at < input.size(); at += step) {
            const unsigned int n = static_cast<unsigned int>(std::min<size_t>(step, input.size() - at));
            Md5Update(&context, input.data() + at, n);
        }
        uint8_t digest[16];
        Md5Finalise(&context, digest);
        char hex[33];
        for (int i = 0; i < 16; ++i) snprintf(hex + i * 2, 3, "%02x", digest[i]);
        EXPECT_EQ(std::string(hex), whole) << "step " << step;
    }
}

}  // namespace
