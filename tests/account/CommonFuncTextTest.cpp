/*
 * Pins down the account helpers by input and expected result: field checks answer with a code,
 * text is measured and cut for layout, a code becomes the tip a player reads, and bytes are
 * hashed. The text tests call static functions with plain values and need no set-up. The tests on
 * CommonFuncEnvironmentTest work through Environment::shared() and the fixture's documents folder,
 * so there the order of setters and file writes decides the result.
 */
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/kit/Utf16.h"

#include "AccountKitFixture.h"

#include <glib.h>

namespace stage::account::test {

TEST(CommonFuncValidatorTest, ChecksGiveTheirCodes) {
    const std::optional<std::string> none;
    // The four checks share one signature, so a single loop can drive them. Each has its own
    // failure code (1, 5, 7 or 9) and 0 means accepted; a missing text fails like a malformed one.
    // The password rows stand on the limits: 5 and 13 letters or digits fail, 6 and 12 pass.
    // "密码密码" is 12 bytes long, so a check of byte length alone would let it through.
    const struct {
        int64_t (*check)(const std::optional<std::string>&);
        std::optional<std::string> text;
        int64_t code;
    } cases[] = {
        {CommonFunc::checkTel, std::string(""), 1},
        {CommonFunc::checkTel, none, 1},
        {CommonFunc::checkTel, std::string("12012345678"), 1},
        {CommonFunc::checkTel, std::string("13012345678"), 0},
        {CommonFunc::checkTel, std::string("18912345678"), 0},
        {CommonFunc::checkTel, std::string("19012345678"), 1},
        {CommonFunc::checkTel, std::string("1301234567"), 1},
        {CommonFunc::checkTel, std::string("130123456789"), 1},
        {CommonFunc::checkTel, std::string("1301234567a"), 1},
        {CommonFunc::checkPassword, std::string("abc12"), 5},
        {CommonFunc::checkPassword, std::string("abcdefghij123"), 5},
        {CommonFunc::checkPassword, std::string("abc123"), 0},
        {CommonFunc::checkPassword, std::string("ABCdef123456"), 0},
        {CommonFunc::checkPassword, std::string("abc 123"), 5},
        {CommonFunc::checkPassword, std::string("密码密码"), 5},
        {CommonFunc::checkPassword, none, 5},
        {CommonFunc::checkVerificationCode, std::string("123456"), 0},
        {CommonFunc::checkVerificationCode, std::string("12345"), 7},
        {CommonFunc::checkVerificationCode, std::string("12345a"), 7},
        {CommonFunc::checkVerificationCode, none, 7},
        {CommonFunc::checkUserName, std::string("中"), 0},
        {CommonFunc::checkUserName, std::string("Player中文9"), 0},
        {CommonFunc::checkUserName, std::string("a b"), 9},
        {CommonFunc::checkUserName, std::string("abc!"), 9},
        {CommonFunc::checkUserName, std::string("龦"), 9},  // U+9FA6, past the range
        {CommonFunc::checkUserName, std::string("\xE4\xB8"), 9},
        {CommonFunc::checkUserName, std::string(""), 9},
        {CommonFunc::checkUserName, none, 9},
    };
    for (const auto& c : cases) EXPECT_EQ(c.check(c.text), c.code) << c.text.value_or("<none>");
}

TEST(CommonFuncWidthTest, WidthsAndCuts) {
    // Width is neither bytes nor characters: a and b count 1 each, 中 and 文 count 2 each, so 1 + 1
    // + 2 + 2 = 6.
    EXPECT_EQ(CommonFunc::getCountFromString("ab中文"), 6u);
    // The running width is 1, 2, 4, then 6; 文 would pass 5, so the cut ends before it at width 4.
    EXPECT_EQ(CommonFunc::CutoutString("ab中文", 5), "ab中");
    EXPECT_EQ(CommonFunc::CutoutString("ab中文", 6), "ab中文");
    EXPECT_EQ(CommonFunc::CutoutString("ab中文", 100), "ab中文");
    EXPECT_EQ(CommonFunc::CutoutString("", 3), "");
    // A wide character that fits only by half is dropped, so a result may be narrower than its
    // limit: here 2 of 3.
    EXPECT_EQ(CommonFunc::CutoutString("ab中", 3), "ab");
    // U+00E9 has a two-byte form: width 1.
    EXPECT_EQ(CommonFunc::getCountFromString("\xC3\xA9"), 1u);
}

// A character outside the basic plane is a surrogate pair: it counts its two units but is
// kept or dropped whole, so a cut never leaves half a character.
TEST(CommonFuncWidthTest, CutsNeverSplitASurrogatePair) {
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600
    EXPECT_EQ(CommonFunc::getCountFromString("a" + smile), 3u);
    EXPECT_EQ(utf16Length("a" + smile), 3u);
    // The running width is 1 after "a", 3 after the pair and 4 after "b". Limit 2 is the telling
    // one: one unit is free but the pair needs two, so the result stays "a".
    for (uint64_t limit = 0; limit <= 4; ++limit) {
        const std::string cut = CommonFunc::CutoutString("a" + smile + "b", limit);
        // The explicit length makes GLib check exactly the bytes of the cut, and an empty cut
        // passes too.
        EXPECT_TRUE(g_utf8_validate(cut.data(), static_cast<gssize>(cut.size()), nullptr)) << limit;
        EXPECT_EQ(cut, limit < 1 ? "" : limit < 3 ? "a" : limit < 4 ? "a" + smile : "a" + smile + "b") << limit;
    }
}

TEST(CommonFuncWidthTest, InvalidBytesCountOneEachAndAreNeverReadPast) {
    // \xE4 announces three bytes and only two are there. The decoder must fall back to one unit
    // per byte, giving 1 + 1 + 1 = 3.
    const std::string broken("a\xE4\xB8", 3);  // a truncated three-byte character at the end
    EXPECT_EQ(CommonFunc::getCountFromString(broken), 3u);
    // Broken bytes are kept as they are, neither dropped nor replaced, so cutting invalid input
    // can give invalid output.
    EXPECT_EQ(CommonFunc::CutoutString(broken, 2), std::string("a\xE4", 2));
    EXPECT_EQ(utf16Length(std::string("\xFF\xFE", 2)), 2u);
}

TEST(CommonFuncTipsTest, MessagesFromTheTable) {
    EXPECT_EQ(CommonFunc::tipsText(1, std::nullopt), "请输入正确的手机号");
    EXPECT_EQ(CommonFunc::tipsText(15, std::nullopt), "两次设置的密码不相同");
    EXPECT_EQ(CommonFunc::tipsText(106, std::nullopt), "账号或密码错误");
    EXPECT_EQ(CommonFunc::tipsText(111, std::nullopt), "登录状态异常，请重新登陆");
    EXPECT_EQ(CommonFunc::tipsText(402, std::nullopt), "未知错误");
    // A code outside the table gives an empty text, not the general message of 402, so a caller
    // can tell that there is nothing to show.
    for (int64_t code : {0, 16, 99, 108, 117 + 1000, -1}) EXPECT_EQ(CommonFunc::tipsText(code, std::nullopt), "") << code;
    EXPECT_EQ(CommonFunc::tipsText(403, std::string("登录失败")), "登录失败");
    // An 11-digit number keeps its first three and last four digits, with four stars between. The
    // next case shows that a text which is no phone number goes in unmasked.
    EXPECT_EQ(CommonFunc::tipsText(117, std::string("13812345678")), "该临时账号已绑定，请用138****5678登录");
    EXPECT_EQ(CommonFunc::tipsText(117, std::string("abc")), "该临时账号已绑定，请用abc登录");
}

// A server's text is bounded before a tip lays it out: cut at a character, marked "…".
TEST(CommonFuncTipsTest, ServerTextIsBoundedAtACharacter) {
    const std::string chinese = "中文中文中文中文中文中文";  // 36 bytes
    // The limit counts bytes and the mark comes on top of it: 33 letters become 32 plus the three
    // bytes of "…", 35 in all. A text of exactly 32 bytes stays unmarked.
    const struct {
        std::string text;
        std::string bounded;
    } cases[] = {
        {"13812345678", "13812345678"},
        {std::string(32, 'E'), std::string(32, 'E')},
        {std::string(33, 'E'), std::string(32, 'E') + "…"},
        {std::string(1000000, 'E'), std::string(32, 'E') + "…"},
        {chinese, "中文中文中文中文中文" "…"},  // 30 bytes: the next character would pass 32
        {"a" + std::string(31, 'b') + "中", "a" + std::string(31, 'b') + "…"},
        {"", ""},
    };
    // One row is a million bytes long; the failure message shows no more than its first 40.
    for (const auto& c : cases) EXPECT_EQ(CommonFunc::boundedText(c.text, 32), c.bounded) << c.text.substr(0, 40);
    EXPECT_EQ(CommonFunc::tipsText(117, std::string(50000, 'E')),
              "该临时账号已绑定，请用" + std::string(32, 'E') + "…登录");
    // The number is 11 bytes, under the bound of 32, so it is still whole when it is masked.
    EXPECT_EQ(CommonFunc::tipsText(117, std::string("13812345678")), "该临时账号已绑定，请用138****5678登录");
}

TEST(CommonFuncDigestTest, Md5VectorsInUpperCaseHex) {
    // The comparison is case-sensitive, so lower-case digits would fail even with the right hash.
    EXPECT_EQ(CommonFunc::md5HexDigest(""), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(CommonFunc::md5HexDigest("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(CommonFunc::md5HexDigest("message digest"), "F96B697D7CB7938D525A2F31AAF161D0");
    // Over the UTF-8 bytes.
    EXPECT_EQ(CommonFunc::md5HexDigest("中"), CommonFunc::md5HexDigest(std::string("\xE4\xB8\xAD")));
    EXPECT_EQ(CommonFunc::md5HexDigest("中").size(), 32u);
}

using CommonFuncEnvironmentTest = AccountKitTest;

TEST_F(CommonFuncEnvironmentTest, ScreenMetricsSwapOnlyBeforeVersion8) {
    Environment& env = Environment::shared();
    // The version is still the fixture's here, so orientation 4 gives the size just as it was set.
    env.setScreenSize(Size(375, 667));
    EXPECT_EQ(CommonFunc::getScreenSizeByOrientation(4), Size(375, 667));
    EXPECT_DOUBLE_EQ(CommonFunc::getAdaptCoefficient(), 1.0);
    env.setSystemVersion(7.1);
    // Under 7.1 the stored size is taken as upright: orientation 3 swaps it to 667 x 375, while
    // orientation 1 leaves it alone.
    EXPECT_EQ(CommonFunc::getScreenSizeByOrientation(3), Size(667, 375));
    EXPECT_EQ(CommonFunc::getScreenSizeByOrientation(1), Size(375, 667));
    Size keyboard(320, 216);
    // The argument is read and written: when the screen is swapped, the keyboard's size is swapped
    // in place as well.
    EXPECT_EQ(CommonFunc::getScreenSize(&keyboard), Size(667, 375));
    EXPECT_EQ(keyboard, Size(216, 320));
    env.setScreenSize(Size(1334, 750));
    // 1334 x 750 is twice 667 x 375 on both sides, hence 2.0.
    EXPECT_DOUBLE_EQ(CommonFunc::getAdaptCoefficient(), 2.0);
}

TEST_F(CommonFuncEnvironmentTest, AvatarFileOrTheBundleIcon) {
    EXPECT_EQ(CommonFunc::getPhotoImgPath(), documents.path() + "/yjcomplatformphoto@2x.jpg");
    // Has to come before the photo is written, since a file at that path takes the icon's place.
    std::shared_ptr<Bitmap> fallback = CommonFunc::getPhotoUIImage();
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->name(), "yjicon.png");
    std::shared_ptr<Bitmap> photo = Bitmap::fromRGBA(4, 4, std::vector<uint8_t>(64, 200), 1);
    ASSERT_TRUE(photo->writeToFile(CommonFunc::getPhotoImgPath()));
    std::shared_ptr<Bitmap> saved = CommonFunc::getPhotoUIImage();
    ASSERT_TRUE(saved);
    // The empty name shows that the picture came from the file and not from the bundle.
    EXPECT_EQ(saved->name(), "");
    EXPECT_EQ(saved->pixelWidth(), 4);
    // The bitmap was written with scale 1, so the 2.0 is not carried over from it; the path it is
    // read from ends in "@2x".
    EXPECT_DOUBLE_EQ(saved->scale(), 2.0);
}

TEST_F(CommonFuncEnvironmentTest, BundleImagesAndResizing) {
    std::shared_ptr<Bitmap> login = CommonFunc::getBundleImageByName("yjlogin1.png");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->size(), Size(150, 40));
    // Compares pointers: a second request hands out the same object, so its holders share one
    // bitmap.
    EXPECT_EQ(CommonFunc::getBundleImageByName("yjlogin1.png"), login);  // cached
    EXPECT_EQ(CommonFunc::getBundleImageByName("yjmissing.png"), nullptr);
    std::shared_ptr<Bitmap> small = CommonFunc::reSizeImage(login, Size(30, 8));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->pixelWidth(), 30);
    EXPECT_EQ(small->pixelHeight(), 8);
    EXPECT_TRUE(near(rgbaAt(*small, 15, 4), Rgba{0xe6, 0x82, 0x3c, 255}));
    EXPECT_TRUE(CommonFunc::judgeStrStr("abc@def", "@"));
    EXPECT_FALSE(CommonFunc::judgeStrStr("abc", "@"));
}

}  // namespace stage::account::test
