#pragma once
// One GET on a worker thread of its own with libcurl, its events posted to the account
// kit's main loop in the order response, data..., then failure or completion. Redirects
// are followed here, not by libcurl, so that each hop is judged before it is connected. The worker
// sleeps in libcurl's poll; cancel() wakes it and closes the connection, after which no
// further event is delivered. The end of the game cancels it the same way.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace stage::account {

class PassportTransfer {
public:
    struct Events {
        std::function<void(long status)> response;
        std::function<void(const std::string& bytes)> data;
        std::function<void(const std::string& description)> failure;
        std::function<void()> completion;
    };
    struct Options {
        std::string url;
        long timeoutMs = 20000;
        size_t bodyLimit = 1 << 20;
        // Why a redirect from one URL to the next may not be followed ("" when it may). It
        // is asked before the next hop is connected; a refusal is logged and fails the
        // transfer. None follows no redirect.
        std::function<std::string(const std::string& from, const std::string& to)> redirectRefusal;
        int maxRedirects = 5;
        // PEM certificates trusted instead of libcurl's default file; none keeps the default.
        std::shared_ptr<const std::string> caBundle;
    };

    // The system's CA bundle followed by the certificates of extraFile, so a private CA
    // is trusted in addition to the public ones; none when extraFile cannot be read or
    // holds no PEM certificate.
    static std::optional<std::string> caBundleWith(const std::string& extraFile);
    // libcurl's default CA file ("" when it has none).
    static std::string systemCAFile();

    // Starts at once; none when libcurl could not set the request up.
    static std::shared_ptr<PassportTransfer> start(const Options& options, Events events);
    // Waits for the worker, which stops soon after cancel().
    ~PassportTransfer();
    void cancel();

    // Transfers started so far, and those not over yet: a transfer is over once the main
    // loop has delivered (or dropped) its last event, or once it is cancelled. For tests
    // that move a virtual clock only while no reply is on its way, and that check that
    // nothing was sent.
    static uint64_t startedCount();
    static int unfinishedCount();
    // Sockets opened by transfers so far: a refused hop opens none.
    static uint64_t socketsOpened();

    // The worker's state, kept alive by the events it posted.
    struct Shared;

private:
    explicit PassportTransfer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::shared_ptr<Shared> shared_;
    uint64_t worker_ = 0;  // TransferWorkers' id
};

}  // namespace stage::account
