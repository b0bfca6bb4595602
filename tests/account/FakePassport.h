#pragma once
// The tests' fake passport (fake_passport.py) and a session that signs with its key.
#include "AccountKitFixture.h"
#include "ComPlatfrom/common/SaveLoginInfo.h"
#include "ComPlatfrom/kit/MainLoop.h"
#include "ComPlatfrom/load/LoadData.h"
#include "ComPlatfrom/load/PassportTransfer.h"
#include "ScratchPreferences.h"
#include "support/Patience.h"
#include "support/PeerProcess.h"
#include "support/TestPaths.h"

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <limits>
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

// Runs the loop until `done` holds. Posted events run as they come; the virtual clock moves
// 0.2 s a round, but only while no passport transfer is on its way (beyond `stalled`, those
// a test keeps waiting on purpose), so a reply that takes long in real time never looks
// late on the virtual clock. At most `rounds` rounds of virtual time; real time only ends
// a hang.
template <class Done>
void pollUntil(Done done, int rounds = std::numeric_limits<int>::max(), int stalled = 0) {
    const auto limit = std::chrono::steady_clock::now() + stage::test::kPatience;
    int round = 0;
    while (std::chrono::steady_clock::now() < limit) {
        MainLoop::main().runPending();
        if (done()) return;
        if (PassportTransfer::unfinishedCount() <= stalled) {
            if (round == rounds) return;
            ++round;
            MainLoop::main().advance(0.2);
            if (done()) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the loop's posted events (no virtual time) until `request` has heard the end of its
// transfer, then its next poll.
inline void untilFinished(LoadData& request) {
    const auto limit = std::chrono::steady_clock::now() + stage::test::kPatience;
    while (!request.mFinish() && std::chrono::steady_clock::now() < limit) {
        MainLoop::main().runPending();
        if (!request.mFinish()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    MainLoop::main().advance(0.2);
}

// The passport transfers started since it was made: any request, to the fake passport or
// elsewhere, is one, so none proves that nothing was sent.
class TransferCounter {
public:
    uint64_t started() const { return PassportTransfer::startedCount() - start_; }

private:
    uint64_t start_ = PassportTransfer::startedCount();
};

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
