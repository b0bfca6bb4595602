// Request texts built by hand from the protocol: parameter order, the signature over the
// lower-cased sorted pieces, the escaping and the "+" of avatar uploads.
#include "ComPlatfrom/load/PassportUrl.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace stage::account {
namespace {

// Checks PassportUrl's five static functions against literals, so no request leaves the process.
// The signature takes its key as an argument, while build gets nothing but a type, an extra text
// and a base address; the app id, uid, token and key it puts in must come from the SaveLoginInfo
// singleton that the fixture fills. The other three functions are plain checks on text: which
// characters are escaped, which extra texts suit a type, and which base addresses are accepted.
const std::string kLoopBase = "http://127.0.0.1:8080/pp/";

class PassportUrlTest : public ::testing::Test {
protected:
    // The session object is shared by the whole process, so it is emptied before being filled. Id,
    // uid and token show up in the expected addresses; the key shows only through the value of
    // sign, so changing any of the four breaks literals below.
    void SetUp() override {
        SaveLoginInfo* session = SaveLoginInfo::shareInstance();
        session->reset();
        session->setAppId("1001");
        session->setAppKey("Key9");
        session->setMUid("77");
        session->setMToken("TokT");
    }
    void TearDown() override { SaveLoginInfo::shareInstance()->reset(); }
};

// What precedes the "?" and the "&" separators are not hashed. Lower-casing has to come before
// sorting: "B=1&a=" becomes "a=b=1" plus the key, whereas a bytewise sort of the raw text would
// put "B" ahead of "a" and give another digest.
TEST_F(PassportUrlTest, SignatureOfTheWorkedExample) {
    // md5("appid=1001imei=imsi=pl=sc=Key9"): the key is appended as it is, after sorting.
    EXPECT_EQ("42a0d98d86210d0948cd1b7c60966a96",
              PassportUrl::signature(kLoopBase + "regquick/?appid=1001&sc=&pl=&imei=&imsi=", "Key9"));
    // Case of the text does not matter, the key's does.
    EXPECT_EQ(PassportUrl::signature("x/?B=1&a=", "k"), PassportUrl::signature("x/?a=&b=1", "k"));
    EXPECT_NE(PassportUrl::signature("x/?a=1", "k"), PassportUrl::signature("x/?a=1", "K"));
}

TEST_F(PassportUrlTest, SignatureLowerCasesEveryLetterNotOnlyAscii) {
    // Query as sent, and the joined text as it must be hashed (lowered by hand, sorted).
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nick=ÄÖÜ&a=1", "a=1nick=äöü"},
        {"nick=ÀÉÎÕ Ñ", "nick=àéîõ ñ"},
        {"nick=ПРИВЕТ", "nick=привет"},
        {"nick=ＡＢ", "nick=ａｂ"},
        {"nick=Ǆ", "nick=ǆ"},
        // Capital I with dot above lowers to i and a combining dot, as in every locale.
        {"nick=İz", "nick=i\xCC\x87z"},
        // Text without case, and bytes that are not UTF-8, stay as they are.
        {"nick=玩家1", "nick=玩家1"},
        {"nick=A\xC3&b=\xFF", "b=\xFFnick=a\xC3"},
    };
    // The first case hashes "a=1nick=äöü" followed by "Key9": the pieces change places, and the
    // key joins after lowering, so its capital K survives.
    for (const auto& [query, joined] : cases) {
        std::string expected = CommonFunc::md5HexDigest(joined + "Key9");
        // Signatures are lower-case hex, so the digest is brought to that form. The unsigned char
        // cast keeps tolower within its defined range.
        for (char& c : expected) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(expected, PassportUrl::signature(kLoopBase + "unick/?" + query, "Key9")) << query;
    }
}

// Types 0 and 4 carry the device fields, 11 and 12 the uid and token instead. Type 13 ignores the
// base and is only escaped, without a signature. Types 7 and -1 give back the bare base, even when
// an extra text is passed.
TEST_F(PassportUrlTest, EveryShapeOfRequestIsBuiltExactly) {
    struct Case {
        int64_t type;
        std::optional<std::string> extra;
        std::string url;
    };
    const std::vector<Case> cases = {
        {0, std::nullopt,
         kLoopBase + "regquick/?appid=1001&sc=&pl=&imei=&imsi=&sign=42a0d98d86210d0948cd1b7c60966a96"},
        // The digest travels upper-case but is signed lower-cased.
        {4, std::string("acc=13800000000&pwd=E10ADC3949BA59ABBE56E057F20F883E"),
         kLoopBase + "login/?acc=13800000000&pwd=E10ADC3949BA59ABBE56E057F20F883E&appid=1001&sc=&pl=&imei=&"
                     "imsi=&sign=adab00f8699545e870c927494421d088"},
        // Signed raw, sent as UTF-8 escapes.
        {11, std::string("nick=玩家 \"A\""),
         kLoopBase + "unick/?uid=77&nick=%E7%8E%A9%E5%AE%B6%20%22A%22&appid=1001&token=TokT&sign="
                     "55cb965c72f00dbccea938b25cbb5985"},
        {12, std::string("img=ab+/c="),
         kLoopBase + "uimg/?uid=77&img=ab%2b/c=&appid=1001&token=TokT&sign=975267bf3ebefc770b72c635dab6b62d"},
        {13, std::string("https://img.test/a b.jpg"), "https://img.test/a%20b.jpg"},
        {7, std::string("acc=1"), kLoopBase},
        {-1, std::nullopt, kLoopBase},
    };
    for (const Case& c : cases) EXPECT_EQ(c.url, PassportUrl::build(c.type, c.extra, kLoopBase)) << c.type;
}

// Separators stay, so a whole address can pass through without losing its structure. "+" stays
// too: the "%2b" of an upload cannot come from here, and escaping it again would give "%252b".
TEST_F(PassportUrlTest, EscapingKeepsExactlyTheUrlCharacters) {
    EXPECT_EQ("azAZ09-._~/:?&=+", PassportUrl::escape("azAZ09-._~/:?&=+"));
    // The zero byte is appended as a char because a literal converted to std::string ends at its
    // first zero.
    EXPECT_EQ("%25%23%20%22%27%3C%3E%5C%5E%60%7B%7C%7D%5B%5D%40%21%24%2A%28%29%2C%3B%00%7F%FF",
              PassportUrl::escape(std::string("%# \"'<>\\^`{|}[]@!$*(),;") + '\0' + "\x7f\xff"));
}

// Names and their order are fixed by the type, so "code=123456&acc=1" fails although both names
// are right. A value may be empty or contain "=", but "&", "#" or a line break in it is refused,
// since it could add or cut off parameters.
TEST_F(PassportUrlTest, ExtraTextsMustMatchTheirType) {
    struct Case {
        int64_t type;
        std::optional<std::string> extra;
        bool fits;
    };
    const std::vector<Case> cases = {
        {1, std::string("acc=138"), true},
        {1, std::string("acc=138&sign=x"), false},
        {1, std::string("acc=138#frag"), false},
        {1, std::nullopt, false},
        {2, std::string("acc=1&code=123456"), true},
        {2, std::string("code=123456&acc=1"), false},
        {3, std::string("acc=1&nick=n&pwd=P&code=1"), true},
        {3, std::string("acc=1&nick=a&b&pwd=P&code=1"), false},
        {4, std::string("acc=1&pwd=P"), true},
        {4, std::string("acc=1&pwd=P\n"), false},
        {4, std::string("acc=1&password=P"), false},
        {4, std::string("acc&pwd=P"), false},
        {6, std::string("acc=1&newpwd=P&code=1"), true},
        {9, std::string("pwd=a&newpwd=b"), true},
        {10, std::string("acc=1&nick=n&pwd=p"), true},
        {11, std::string("nick="), true},
        {11, std::string("nick=a=b"), true},
        {12, std::string("img=ab+/c=="), true},
        {0, std::nullopt, true},
        {13, std::string("https://a/b.jpg"), true},
        {13, std::string("file:///etc/passwd"), false},
        {13, std::string("ftp://a/b"), false},
        {13, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.fits, PassportUrl::extraFits(c.type, c.extra)) << c.type << " " << c.extra.value_or("none");
}

TEST_F(PassportUrlTest, PlainHttpOnlyToLoopback) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://passport.test/", true},  {"HTTPS://passport.test:8443/a/", true},
        {"http://127.0.0.1:9/", true},     {"http://127.255.0.9/", true},
        {"http://localhost/", true},       {"http://[::1]:80/", true},
        {"http://passport.test/", false},  {"http://127.0.0.1.evil.test/", false},
        {"http://128.0.0.1/", false},      {"http://user@127.0.0.1/", false},
        {"ftp://127.0.0.1/", false},       {"", false},
        {"passport.test/", false},         {"http://[::2]/", false},
    };
    for (const auto& [url, safe] : cases) EXPECT_EQ(safe, PassportUrl::isSafeBaseUrl(url)) << url;
}

}  // namespace
}  // namespace stage::account
