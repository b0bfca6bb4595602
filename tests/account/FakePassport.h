#pragma once
// The tests' fake passport (fake_passport.py) and a session that signs with its key.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ScratchPreferences.h"
#include "support/PeerProcess.h"
#include "support/TestPaths.h"

#include <chrono>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace stage::account::test {

inline std::string fakePassportPath() { return std::string(stage::test::peersDir()) + "/../account/fake_passport.py"; }

// The key the fake passport checks signatures with.
inline const char* fakePassportKey() { return "Key9"; }

inline void startPassportSession() {
    SaveLoginInfo* session = SaveLoginInfo::shareInstance();
    session->reset();
    session->setAppId("1001");
    session->setAppKey(fakePassportKey());
    session->setSc("c7");
}

// Polls the loop (0.2 s of virtual time a round, with a little real time for the
// transfer) until `done` holds, at most `rounds` times.
template <class Done>
void pollUntil(Done done, int rounds = 2000) {
    for (int i = 0; i < rounds && !done(); ++i) {
        MainLoop::main().advance(0.2);
        if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A dictionary of these fields, as a passport reply reaches a screen.
inline BridgeValue passportReply(std::initializer_list<std::pair<const char*, BridgeValue>> fields) {
    BridgeValue reply = BridgeValue::dictionary();
    for (const auto& [key, value] : fields) reply.set(key, value);
    return reply;
}

// A screen against the fake passport: scratch preferences, a signing session, the base URL
// under the server's path word, and the game's login notifications recorded.
class PassportScreenTest : public AccountKitTest {
protected:
    explicit PassportScreenTest(std::string word) : word_(std::move(word)) {}
    void SetUp() override {
        AccountKitTest::SetUp();
        startPassportSession();
        ASSERT_TRUE(server.ok());
        origin = "http://127.0.0.1:" + std::to_string(server.port());
        ASSERT_TRUE(LoadData::setBaseUrl(origin + "/" + word_ + "/"));
        PlatformNotificationCenter::defaultCenter().addObserver(
            this, YJPlatformLoginNotification, [this](const BridgeValue& info) { notices.push_back(info); });
    }
    void TearDown() override {
        PlatformNotificationCenter::defaultCenter().removeObserver(this);
        SaveLoginInfo::shareInstance()->reset();
        AccountKitTest::TearDown();
    }

    ScratchPreferences writable;
    stage::test::PeerProcess server{fakePassportPath(), {"--key", fakePassportKey()}};
    std::string origin;
    std::vector<BridgeValue> notices;

private:
    std::string word_;
};

}  // namespace stage::account::test
