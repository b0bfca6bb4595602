// The end of the engine's transfer workers, driven by workers of the test's own against a
// silent peer on 127.0.0.1 (it takes connections and never answers, and the transfers have
// no time limit): an end aborts a transfer in flight at once, waits for its worker and
// joins it; a worker busy elsewhere is left running, with a log line, begins no transfer
// after the end, and is waited for by the next end.
#include "stage/platform/linux/TransferWorkers.h"

#include "support/LogCapture.h"
#include "support/LoopbackListener.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include <unistd.h>

namespace stage {
namespace {

class TransferWorkersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GE(silent, 0);
        TransferWorkers::startLibraries();
    }
    void TearDown() override {
        if (silent >= 0) ::close(silent);
    }
    // On a worker: one GET to the silent peer.
    CURLcode getFromTheSilentPeer() {
        CURL* easy = curl::api().easy_init();
        if (!easy) return CURLE_FAILED_INIT;
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
        curl::api().easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl::api().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        const CURLcode result = TransferWorkers::perform(easy);
        curl::api().easy_cleanup(easy);
        return result;
    }

    int port = 0;
    int silent = test::listenOnLoopback(&port);
    const std::chrono::milliseconds patience{test::kPatienceMs};
};

TEST_F(TransferWorkersTest, AnEndAbortsATransferInFlightAndJoinsItsWorker) {
    std::atomic<int> result{-1};
    std::promise<void> going;
    TransferWorkers::start([&] {
        going.set_value();
        result = getFromTheSilentPeer();
    });
    going.get_future().wait();
    // Only a hang reaches the limit: the transfer alone would never end.
    EXPECT_TRUE(TransferWorkers::end(patience));
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, result.load());
    EXPECT_EQ(0u, TransferWorkers::count());

    // A worker started after the end is a new one's: its transfers run.
    std::promise<bool> endedAtStart;
    TransferWorkers::start([&] { endedAtStart.set_value(TransferWorkers::ended()); });
    EXPECT_FALSE(endedAtStart.get_future().get());
    EXPECT_TRUE(TransferWorkers::end(patience));
}

TEST_F(TransferWorkersTest, AWorkerBusyAtTheEndIsLeftRunningAndBeginsNoTransferAfterIt) {
    test::LogCapture log;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> endSeen{false};
    std::atomic<int> result{-1};
    TransferWorkers::start([&, released] {
        released.wait();  // busy with something else through the end
        endSeen = TransferWorkers::ended();
        result = getFromTheSilentPeer();
    });
    EXPECT_FALSE(TransferWorkers::end(std::chrono::milliseconds(10)));
    EXPECT_NE(std::string::npos, log.all().find("network: 1 worker thread(s) still busy at the end, left running"))
        << log.all();
    EXPECT_EQ(1u, TransferWorkers::count());

    release.set_value();
    EXPECT_TRUE(TransferWorkers::end(patience));
    EXPECT_TRUE(endSeen.load());
    EXPECT_EQ(CURLE_ABORTED_BY_CALLBACK, result.load());
    EXPECT_EQ(0u, TransferWorkers::count());
}

}  // namespace
}  // namespace stage
