// Passport requests against the tests' fake passport on 127.0.0.1: what arrives on the
// wire, what the delegate receives and when, and what is refused before sending.
#include "AccountKitFixture.h"
#include "FakePassport.h"
#include "ComPlatfrom/common/CommonFunc.h"
#include "ComPlatfrom/common/SaveData.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/VADedAdedivuz.h"
#include "ComPlatfrom/load/PassportReply.h"
#include "ComPlatfrom/load/PassportTransfer.h"
#include "ScratchPreferences.h"
#include "stage/foundation/Log.h"
#include "support/LogCapture.h"
#include "support/PeerProcess.h"


namespace stage::account::test {
namespace {

struct RecordingPassportDelegate : LoadDataDelegate {
    struct Call {
        int64_t type;
        std::optional<BridgeValue> dictionary;
        double at;
    };
    std::vector<Call> calls;
    void finishLoadDataWithType(int64_t type, const BridgeValue* receiveDic) override {
        calls.push_back({type, receiveDic ? std::optional<BridgeValue>(*receiveDic) : std::nullopt,
                         MainLoop::main().now()});
    }
};

class PassportRequestTest : public AccountKitTest {
protected:
    void SetUp() override {
        AccountKitTest::SetUp();
        SaveLoginInfo* session = SaveLoginInfo::shareInstance();
        session->reset();
        session->setAppId("1001");
        session->setAppKey("Key9");
        session->setSc("c7");
        session->setMUid("77");
        session->setMToken("TokT");
        oldBase = LoadData::baseUrl();
        ASSERT_TRUE(server.ok());
        origin = "http://127.0.0.1:" + std::to_string(server.port());
    }
    void TearDown() override {
        if (!oldBase.empty()) LoadData::setBaseUrl(oldBase);
        SaveLoginInfo::shareInstance()->reset();
        AccountKitTest::TearDown();
    }
    static std::string fakePassportPath() { return std::string(stage::test::peersDir()) + "/../account/fake_passport.py"; }
    static std::string avatarFixture() { return std::string(stage::test::fixturesDir()) + "/platform/rgba.png"; }

    std::shared_ptr<RecordingPassportDelegate> run(int64_t type, const std::optional<std::string>& extra) {
        auto delegate = std::make_shared<RecordingPassportDelegate>();
        auto request = LoadData::create(type, extra);
        request->setDelegate(delegate);
        EXPECT_TRUE(request->startLoad(nullptr, std::nullopt));
        untilFinished(*request);
        return delegate;
    }

    // A self-signed certificate for 127.0.0.1 and its key, in the scratch folder.
    std::pair<std::string, std::string> selfSignedCertificate() {
        const std::string cert = writable.file("cert.pem");
        const std::string key = writable.file("key.pem");
        const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                    "-addext subjectAltName=IP:127.0.0.1 -keyout '" + key + "' -out '" + cert +
                                    "' >/dev/null 2>&1";
        EXPECT_EQ(0, std::system(command.c_str()));
        return {cert, key};
    }

    // Constructed before SetUp: preferences and credentials go to a scratch folder.
    ScratchPreferences writable;
    stage::test::PeerProcess server{fakePassportPath(), {"--key", "Key9", "--avatar", avatarFixture()}};
    std::string origin;
    std::string oldBase;
};

TEST_F(PassportRequestTest, EveryTypeArrivesAsASignedGetWithTheBuiltTarget) {
    ASSERT_TRUE(LoadData::setBaseUrl(origin + "/json/"));
    const std::vector<std::pair<int64_t, std::optional<std::string>>> cases = {
        {0, std::nullopt},
        {1, std::string("acc=13800000000")},
        {2, std::string("acc=13800000000&code=123456")},
        {3, std::string("acc=13800000000&nick=玩家 1&pwd=E10ADC3949BA59ABBE56E057F20F883E&code=123456")},
        {4, std::string("acc=YJ12345678&pwd=E10ADC3949BA59ABBE56E057F20F883E")},
        {5, std::string("acc=13800000000")},
        {6, std::string("acc=13800000000&newpwd=25D55AD283AA400AF464C76D713C07AD&code=654321")},
        {9, std::string("pwd=E10ADC3949BA59ABBE56E057F20F883E&newpwd=25D55AD283AA400AF464C76D713C07AD")},
        {10, std::string("acc=13800000000&nick=n&pwd=E10ADC3949BA59ABBE56E057F20F883E")},
        {11, std::string("nick=\"新\" %name")},
        // Signed with every letter lower-cased, as the server does.
        {11, std::string("nick=Ärger Öl İx ПРИВЕТ")},
        {12, std::string("img=/9j/4AAQ+Sk+ZJR==")},
    };
    for (const auto& [type, extra] : cases) {
        auto request = LoadData::create(type, extra);
        auto delegate = std::make_shared<RecordingPassportDelegate>();
        request->setDelegate(delegate);
        ASSERT_TRUE(request->startLoad(nullptr, std::nullopt)) << type;
        untilFinished(*request);
        ASSERT_EQ(0u, request->mLoadUrl().rfind(origin, 0));
        EXPECT_EQ("REQ GET " + request->mLoadUrl().substr(origin.size()) + " 0 ok", server.readLine()) << type;
        ASSERT_EQ(1u, delegate->calls.size()) << type;
        ASSERT_TRUE(delegate->calls[0].dictionary.has_value()) << type;
        EXPECT_EQ("9", delegate->calls[0].dictionary->textOf("uid"));
        EXPECT_EQ(0, PassportReply::resultCode(*delegate->calls[0].dictionary));
        MainLoop::main().advance(2);
        EXPECT_EQ(1u, delegate->calls.size()) << type;
    }
}

TEST_F(PassportRequestTest, OnlyA2xxJsonObjectWithMembersIsAReply) {
    const std::vector<std::pair<std::string, std::optional<int64_t>>> cases = {
        {"json", 0},      {"isoktext", 117}, {"array", std::nullopt},     {"empty", std::nullopt},
        {"html500", std::nullopt}, {"html200", std::nullopt}, {"truncated", std::nullopt}, {"close", std::nullopt},
        {"fit", 0},       {"big", std::nullopt},
    };
    for (const auto& [word, code] : cases) {
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/" + word + "/"));
        auto delegate = run(0, std::nullopt);
        server.readLine();
        ASSERT_EQ(1u, delegate->calls.size()) << word;
        EXPECT_EQ(code.has_value(), delegate->calls[0].dictionary.has_value()) << word;
        if (code && delegate->calls[0].dictionary) {
            EXPECT_EQ(*code, PassportReply::resultCode(*delegate->calls[0].dictionary)) << word;
        }
    }
}

TEST_F(PassportRequestTest, RedirectsStayOnTheWebAndAreBounded) {
    struct Case {
        std::string word;
        bool usable;
        size_t requests;  // the first hop and at most five more
    };
    // The body of a redirect is neither gathered nor counted against the reply's cap.
    const std::vector<Case> cases = {
        {"to-json", true, 2}, {"to-json-big", true, 2}, {"loop", false, 6}, {"to-file", false, 1}};
    for (const auto& [word, usable, requests] : cases) {
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/" + word + "/"));
        auto delegate = run(0, std::nullopt);
        ASSERT_EQ(1u, delegate->calls.size()) << word;
        EXPECT_EQ(usable, delegate->calls[0].dictionary.has_value()) << word;
        // Every hop was printed before its reply, so before the transfer ended: a request
        // made now is printed after all of them.
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/empty/"));
        run(0, std::nullopt);
        EXPECT_EQ(requests, server.readLinesUntil("REQ GET /empty/").size()) << word;
    }
}

// Every hop obeys the base URL's rule: from a loopback base over plain http, a redirect to
// another loopback port is followed, one to an address off this machine fails the request
// before anything connects to it, and the log says why.
TEST_F(PassportRequestTest, EveryRedirectHopObeysTheBaseUrlRule) {
    stage::test::PeerProcess other{fakePassportPath(), {"--key", "Key9"}};
    ASSERT_TRUE(other.ok());
    const std::string otherOrigin = "http://127.0.0.1:" + std::to_string(other.port());
    const std::string far = "http://192.0.2.2:" + std::to_string(other.port());
    stage::test::PeerProcess first{fakePassportPath(),
                                   {"--key", "Key9", "--plain-origin", otherOrigin, "--far-origin", far}};
    ASSERT_TRUE(first.ok());
    const std::string firstOrigin = "http://127.0.0.1:" + std::to_string(first.port());

    uint64_t sockets = PassportTransfer::socketsOpened();
    ASSERT_TRUE(LoadData::setBaseUrl(firstOrigin + "/to-plain/"));
    auto followed = run(0, std::nullopt);
    ASSERT_EQ(1u, followed->calls.size());
    ASSERT_TRUE(followed->calls[0].dictionary.has_value());
    EXPECT_EQ("9", followed->calls[0].dictionary->textOf("uid"));
    EXPECT_EQ(0u, first.readLine().rfind("REQ GET /to-plain/regquick/", 0));
    EXPECT_EQ(0u, other.readLine().rfind("REQ GET /json/regquick/", 0));
    EXPECT_EQ(2u, PassportTransfer::socketsOpened() - sockets);

    stage::test::LogCapture log;
    sockets = PassportTransfer::socketsOpened();
    ASSERT_TRUE(LoadData::setBaseUrl(firstOrigin + "/to-far/"));
    auto refused = run(0, std::nullopt);
    ASSERT_EQ(1u, refused->calls.size());
    EXPECT_FALSE(refused->calls[0].dictionary.has_value());
    EXPECT_EQ(0u, first.readLine().rfind("REQ GET /to-far/regquick/", 0));
    // The one socket is the base's: none was opened for the far address.
    EXPECT_EQ(1u, PassportTransfer::socketsOpened() - sockets);
    EXPECT_NE(std::string::npos,
              log.all().find("VADedAdedivuz: a redirect to " + far + " was refused: plain http goes only to this machine"))
        << log.all();
}

// However a Location writes its user and password, a refused redirect's log line names
// where it led without them, and nothing connects to it.
TEST_F(PassportRequestTest, ARefusedRedirectNeverLogsTheCredentialsItCarries) {
    struct Case {
        std::string location;
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"http://user:secret@192.0.2.2/x", "http://192.0.2.2"},
        {"http:user:secret@192.0.2.2/x", "http:192.0.2.2"},
        {"http:\\\\user:secret@192.0.2.2/x", "http:192.0.2.2"},
        {"HTTPS:user:secret@192.0.2.2?x", "HTTPS:192.0.2.2"},
        {"mailto:user:secret@192.0.2.2", "mailto:192.0.2.2"},
    };
    for (const auto& [location, logged] : cases) {
        std::string hex;
        for (unsigned char c : location) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
        stage::test::LogCapture log;
        const uint64_t sockets = PassportTransfer::socketsOpened();
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/to-location/" + hex + "/"));
        auto refused = run(0, std::nullopt);
        server.readLine();
        ASSERT_EQ(1u, refused->calls.size()) << location;
        EXPECT_FALSE(refused->calls[0].dictionary.has_value()) << location;
        EXPECT_EQ(1u, PassportTransfer::socketsOpened() - sockets) << location;
        EXPECT_NE(std::string::npos,
                  log.all().find("VADedAdedivuz: a redirect to " + logged + " was refused: not an http or https address"))
            << log.all();
        EXPECT_EQ(std::string::npos, log.all().find("secret")) << log.all();
    }
}

TEST_F(PassportRequestTest, ASilentServerIsGivenUpAtTheHundredAndSecondPollAndSeesTheClose) {
    ASSERT_TRUE(LoadData::setBaseUrl(origin + "/hold/"));
    auto delegate = std::make_shared<RecordingPassportDelegate>();
    auto request = LoadData::create(0, std::nullopt);
    request->setDelegate(delegate);
    ASSERT_TRUE(request->startLoad(nullptr, std::nullopt));
    EXPECT_EQ(0u, server.readLine().rfind("REQ GET /hold/regquick/", 0));
    request.reset();  // the running request keeps itself
    MainLoop::main().advance(20.1);
    EXPECT_TRUE(delegate->calls.empty());
    MainLoop::main().advance(0.1);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_FALSE(delegate->calls[0].dictionary.has_value());
    EXPECT_NEAR(20.2, delegate->calls[0].at, 1e-9);
    EXPECT_EQ("CLOSED", server.readLine());
    MainLoop::main().advance(5);
    EXPECT_EQ(1u, delegate->calls.size());
}

TEST_F(PassportRequestTest, RefusedSettingsAndTextsSendNothing) {
    ASSERT_TRUE(LoadData::setBaseUrl(origin + "/json/"));
    for (const char* url : {"http://passport.test/", "ftp://127.0.0.1/", "", "http://10.1.2.3/"}) {
        EXPECT_FALSE(LoadData::setBaseUrl(url)) << url;
        EXPECT_EQ(origin + "/json/", LoadData::baseUrl());
    }
    // A text that does not fit its type: a failed request at the first poll, not sent.
    const TransferCounter transfers;
    auto delegate = std::make_shared<RecordingPassportDelegate>();
    auto request = LoadData::create(4, std::string("acc=1&pwd=x&sign=forged"));
    request->setDelegate(delegate);
    ASSERT_TRUE(request->startLoad(nullptr, std::nullopt));
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_FALSE(delegate->calls[0].dictionary.has_value());
    EXPECT_EQ(0.0, delegate->calls[0].at);
    MainLoop::main().advance(1);
    EXPECT_EQ(1u, delegate->calls.size());
    EXPECT_EQ(0u, transfers.started());
}

TEST_F(PassportRequestTest, AvatarFileHoldsOnlyACurrentImage) {
    const std::string image = stage::test::readFile(avatarFixture());
    const std::string path = CommonFunc::getPhotoImgPath();
    ASSERT_TRUE(stage::test::writeFile(path, "old"));
    for (const char* word : {"avatarcut", "avatar404", "html200", "close"}) {
        const std::string url = origin + "/" + word + "/a.png";
        SaveLoginInfo::shareInstance()->setMUserImgUrl(url);
        auto delegate = run(13, url);
        ASSERT_EQ(1u, delegate->calls.size()) << word;
        EXPECT_EQ(999999, PassportReply::resultCode(*delegate->calls[0].dictionary)) << word;
        EXPECT_EQ("old", stage::test::readFile(path)) << word;
    }
    // An older URL finishing after the session moved on leaves the file alone.
    SaveLoginInfo::shareInstance()->setMUserImgUrl(origin + "/avatar/new.png");
    EXPECT_EQ(999999, PassportReply::resultCode(*run(13, origin + "/avatar/old.png")->calls.at(0).dictionary));
    EXPECT_EQ("old", stage::test::readFile(path));
    auto delegate = run(13, origin + "/avatar/new.png");
    EXPECT_EQ(0, PassportReply::resultCode(*delegate->calls.at(0).dictionary));
    EXPECT_EQ(image, stage::test::readFile(path));
}

TEST_F(PassportRequestTest, SessionAvatarDownloadsOnceAndIsAnnounced) {
    SaveLoginInfo* session = SaveLoginInfo::shareInstance();
    PlatformNotificationCenter& centre = PlatformNotificationCenter::defaultCenter();
    int announced = 0;
    centre.addObserver(&announced, SaveLoginInfo::kLoadPhotoImageNotification,
                       [&announced](const BridgeValue&) { ++announced; });
    const TransferCounter transfers;
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/a.png", "javascript:x"}) {
        session->setMUserImgUrl(std::string(url));
        EXPECT_FALSE(session->loadUserImg()) << url;
    }
    EXPECT_EQ(0u, transfers.started());

    const std::string url = origin + "/avatar/me.png";
    session->setMUserImgUrl(url);
    ASSERT_TRUE(session->loadUserImg());
    pollUntil([&announced] { return announced != 0; });
    EXPECT_EQ(1, announced);
    EXPECT_EQ(stage::test::readFile(avatarFixture()), stage::test::readFile(CommonFunc::getPhotoImgPath()));
    EXPECT_EQ(std::optional<std::string>(url), SaveData::shareInstance()->getUserImgPath());
    EXPECT_EQ(0u, server.readLine().rfind("REQ GET /avatar/me.png 0", 0));
    // Cached: nothing is fetched; a new URL is, with one observer all along.
    EXPECT_FALSE(session->loadUserImg());
    session->setMUserImgUrl(origin + "/avatar/you.png");
    EXPECT_TRUE(session->loadUserImg());
    EXPECT_EQ(2u, centre.observerCount(SaveLoginInfo::kLoadPhotoImageNotification));
    pollUntil([&announced] { return announced != 1; });
    EXPECT_EQ(2, announced);
    centre.removeObserver(&announced);
}

std::vector<std::string> g_passportLog;
void capturePassportLog(const char* line) { g_passportLog.emplace_back(line); }

TEST_F(PassportRequestTest, DebugLinesNeverCarryASecret) {
    const std::string digest = "E10ADC3949BA59ABBE56E057F20F883E";
    SaveLoginInfo::shareInstance()->setDebugMode(true);
    g_passportLog.clear();
    setLogForwarder(capturePassportLog);
    for (const char* word : {"json", "html500", "close", "array"}) {
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/" + word + "/"));
        run(9, "pwd=" + digest + "&newpwd=" + digest);
        server.readLine();
    }
    run(4, std::string("acc=1&pwd=" + digest + "&sign=x"));
    setLogForwarder(nullptr);
    EXPECT_FALSE(g_passportLog.empty());
    for (const std::string& line : g_passportLog)
        for (const std::string& secret : {digest, std::string("e10adc3949ba59abbe56e057f20f883e"), std::string("TokT"),
                                          std::string("Key9"), std::string("127.0.0.1")})
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
}

TEST_F(PassportRequestTest, OverlayDelaysTheGiveUpByItsFade) {
    ASSERT_TRUE(LoadData::setBaseUrl(origin + "/hold/"));
    auto parent = View::create(Rect(0, 0, 667, 375));
    auto delegate = std::make_shared<RecordingPassportDelegate>();
    auto request = LoadData::create(0, std::nullopt);
    request->setDelegate(delegate);
    ASSERT_TRUE(request->startLoad(parent.get(), std::string("wait")));
    ASSERT_NE(nullptr, parent->viewWithTag(LoadData::kLoadViewTag));
    request.reset();
    MainLoop::main().advance(20.4);
    EXPECT_TRUE(delegate->calls.empty());
    MainLoop::main().advance(0.2);
    ASSERT_EQ(1u, delegate->calls.size());
    EXPECT_FALSE(delegate->calls[0].dictionary.has_value());
    EXPECT_NEAR(20.5, delegate->calls[0].at, 1e-6);
    EXPECT_EQ(nullptr, parent->viewWithTag(LoadData::kLoadViewTag));
}

// A passport with a self-signed certificate for 127.0.0.1: refused until its certificate
// is given as an extra CA bundle.
TEST_F(PassportRequestTest, TlsPeerIsVerified) {
    const auto [cert, key] = selfSignedCertificate();
    stage::test::PeerProcess tls{fakePassportPath(),
                                 {"--key", "Key9", "--cert", cert, "--keyfile", key, "--plain-origin", origin}};
    ASSERT_TRUE(tls.ok());
    ASSERT_TRUE(LoadData::setBaseUrl("https://127.0.0.1:" + std::to_string(tls.port()) + "/json/"));
    LoadData::setCAFile("");
    auto refused = run(0, std::nullopt);
    ASSERT_EQ(1u, refused->calls.size());
    EXPECT_FALSE(refused->calls[0].dictionary.has_value());
    ASSERT_TRUE(LoadData::setCAFile(cert));
    // A file without a certificate is refused and the trusted bundle kept.
    ASSERT_TRUE(stage::test::writeFile(writable.file("junk.pem"), "not a certificate\n"));
    EXPECT_FALSE(LoadData::setCAFile(writable.file("junk.pem")));
    EXPECT_FALSE(LoadData::setCAFile(writable.file("missing.pem")));
    auto trusted = run(0, std::nullopt);
    LoadData::setCAFile("");
    ASSERT_EQ(1u, trusted->calls.size());
    ASSERT_TRUE(trusted->calls[0].dictionary.has_value());
    EXPECT_EQ("9", trusted->calls[0].dictionary->textOf("uid"));
    EXPECT_EQ(0u, tls.readLine().rfind("REQ GET /json/regquick/", 0));
    // Never from https down to plain http.
    ASSERT_TRUE(LoadData::setBaseUrl("https://127.0.0.1:" + std::to_string(tls.port()) + "/to-plain/"));
    LoadData::setCAFile(cert);
    auto downgraded = run(0, std::nullopt);
    LoadData::setCAFile("");
    ASSERT_EQ(1u, downgraded->calls.size());
    EXPECT_FALSE(downgraded->calls[0].dictionary.has_value());
    EXPECT_EQ(0u, tls.readLine().rfind("REQ GET /to-plain/regquick/", 0));
    // Had the redirect been followed, the plain server would have printed the request
    // before its reply, so before the transfer ended: it would be there now.
    EXPECT_EQ("", server.readLine(0));
}

// The extra CA file is trusted besides the system's bundle, not instead of it.
TEST_F(PassportRequestTest, ExtraCertificatesAddToTheSystemBundle) {
    const auto [cert, key] = selfSignedCertificate();
    const std::string mine = stage::test::readFile(cert);
    const std::optional<std::string> bundle = PassportTransfer::caBundleWith(cert);
    ASSERT_TRUE(bundle.has_value());
    ASSERT_GE(bundle->size(), mine.size());
    EXPECT_EQ(mine, bundle->substr(bundle->size() - mine.size()));
    const std::string systemFile = PassportTransfer::systemCAFile();
    if (!systemFile.empty()) {
        const std::string system = stage::test::readFile(systemFile);
        EXPECT_EQ(system, bundle->substr(0, system.size()));
    }
    EXPECT_FALSE(PassportTransfer::caBundleWith(writable.file("missing.pem")).has_value());
}

// The deployment's settings come from the game's Info.plist when the platform starts: a
// refused base URL keeps the old one, a relative CA file is looked up in the game folder.
TEST_F(PassportRequestTest, InfoPlistSettingsAreReadWhenThePlatformStarts) {
    const auto [cert, key] = selfSignedCertificate();
    stage::test::PeerProcess tls{fakePassportPath(), {"--key", "Key9", "--cert", cert, "--keyfile", key}};
    ASSERT_TRUE(tls.ok());
    stage::test::TempDir game;
    ASSERT_TRUE(stage::test::writeFile(game.file("passport-ca.pem"), stage::test::readFile(cert)));
    FileUtils::getInstance()->addSearchPath(game.path() + "/", true);
    const auto writeInfo = [&game](const std::string& base, const std::string& ca) {
        FileUtils::getInstance()->purgeCachedEntries();
        return stage::test::writeFile(game.file("Info.plist"),
                                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                      "<key>PassportBaseURL</key><string>" + base + "</string>"
                                      "<key>PassportCAFile</key><string>" + ca + "</string></dict></plist>\n");
    };
    YJInitConfigure config;
    config.setAppId("1001");
    config.setAppKey("Key9");
    const std::string tlsBase = "https://127.0.0.1:" + std::to_string(tls.port()) + "/json/";
    ASSERT_TRUE(writeInfo(tlsBase, "passport-ca.pem"));
    VADedAdedivuz::sharedVADedAdedivuz()->initPlatform(config);
    EXPECT_EQ(tlsBase, LoadData::baseUrl());
    auto trusted = run(0, std::nullopt);
    ASSERT_EQ(1u, trusted->calls.size());
    EXPECT_TRUE(trusted->calls[0].dictionary.has_value());
    EXPECT_EQ(0u, tls.readLine().rfind("REQ GET /json/regquick/", 0));

    ASSERT_TRUE(writeInfo("http://passport.test/", ""));
    VADedAdedivuz::sharedVADedAdedivuz()->initPlatform(config);
    EXPECT_EQ(tlsBase, LoadData::baseUrl());
    LoadData::setCAFile("");
    VADedAdedivuz::sharedVADedAdedivuz()->reset();
}

TEST_F(PassportRequestTest, AvatarBodyIsCappedAtEightMiB) {
    const std::string path = CommonFunc::getPhotoImgPath();
    ASSERT_TRUE(stage::test::writeFile(path, "old"));
    SaveLoginInfo* session = SaveLoginInfo::shareInstance();
    session->setMUserImgUrl(origin + "/avatarbig/a.png");
    EXPECT_EQ(999999, PassportReply::resultCode(*run(13, origin + "/avatarbig/a.png")->calls.at(0).dictionary));
    EXPECT_EQ("old", stage::test::readFile(path));
    session->setMUserImgUrl(origin + "/avatarfit/a.png");
    EXPECT_EQ(0, PassportReply::resultCode(*run(13, origin + "/avatarfit/a.png")->calls.at(0).dictionary));
    EXPECT_EQ(size_t(8) << 20, stage::test::readFile(path).size());
}

// An upload changes the session's avatar while the download of the old one is still
// running: the old image, arriving last, must not replace the new one.
TEST_F(PassportRequestTest, ALateDownloadOfAnOlderAvatarLosesToTheNewerOne) {
    SaveLoginInfo* session = SaveLoginInfo::shareInstance();
    PlatformNotificationCenter& centre = PlatformNotificationCenter::defaultCenter();
    int announced = 0;
    centre.addObserver(&announced, SaveLoginInfo::kLoadPhotoImageNotification,
                       [&announced](const BridgeValue&) { ++announced; });
    session->setMUserImgUrl(origin + "/slowavatar/old.png");
    ASSERT_TRUE(session->loadUserImg());
    EXPECT_EQ(0u, server.readLine().rfind("REQ GET /slowavatar/old.png 0", 0));
    const std::string newer = origin + "/avatar/new.png";
    session->setMUserImgUrl(newer);
    ASSERT_TRUE(session->loadUserImg());
    // The server answers the old download only after the new one, then waits for the close
    // that follows the end of the transfer.
    EXPECT_EQ(0u, server.readLine().rfind("REQ GET /avatar/new.png 0", 0));
    EXPECT_EQ("CLOSED", server.readLine());
    pollUntil([&announced] { return announced != 0; });
    // The old transfer's events were posted before it closed: the next polls see its end.
    for (int i = 0; i < 10; ++i) MainLoop::main().advance(0.2);
    EXPECT_EQ(1, announced);
    EXPECT_EQ(stage::test::readFile(avatarFixture()), stage::test::readFile(CommonFunc::getPhotoImgPath()));
    EXPECT_EQ(std::optional<std::string>(newer), SaveData::shareInstance()->getUserImgPath());
    centre.removeObserver(&announced);
}

}  // namespace
}  // namespace stage::account::test
