/*
 * Runs one GET on a worker thread and hands the outcome to the main loop as posted events. start()
 * prepares a libcurl easy and multi handle and launches the worker, which goes through
 * runOneHop(), redirectTarget() and restartAt() until a reply, an error or a refused redirect ends
 * it. The libcurl callbacks run on that worker and turn header lines and body bytes into events.
 * Worker and owner share one Shared object: atomic flags carry cancellation, and a mutex covers
 * the handles while they are re-pointed or freed.
 */
#include "ComPlatfrom/load/PassportTransfer.h"

#include "ComPlatfrom/kit/MainLoop.h"
#include "stage/foundation/Log.h"
#include "stage/platform/linux/CurlLibrary.h"
#include "stage/platform/linux/TransferWorkers.h"

#include <strings.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace stage::account {

namespace {
// Atomic because they are touched from several threads: start() raises g_started, the worker
// raises g_sockets, and g_unfinished may fall on either side.
std::atomic<uint64_t> g_started{0};
std::atomic<int> g_unfinished{0};
std::atomic<uint64_t> g_sockets{0};
}  // namespace

// Owned by the PassportTransfer, by the worker's closure, by events still queued and, while the
// worker runs, by itself through alive. The constructor raises the unfinished count and the
// destructor lowers it if nothing else has, so a start() that fails leaves the count as it was.
struct PassportTransfer::Shared {
    Shared() { g_unfinished.fetch_add(1); }
    ~Shared() { finish(); }
    // The transfer is over for the main loop; counted once.
    void finish() {
        // exchange() lets one caller through, so cancel(), the last event and the destructor may
        // each come here and the count still falls by one.
        if (!finished.exchange(true)) g_unfinished.fetch_sub(1);
    }
    Options options;
    Events events;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
    // Held by the worker while it re-points or frees the handles and by cancel() while it wakes
    // the multi handle, so the wakeup cannot reach a freed one.
    std::mutex multiMutex;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    size_t received = 0;
    bool overLimit = false;
    // The response being read: its status, whether it named a Location, and whether its
    // body is a redirect's, which is neither gathered nor counted.
    long status = 0;
    bool location = false;
    bool redirectBody = false;

    // Delivered on the main loop unless the transfer was cancelled meanwhile.
    void post(std::function<void()> event) {
        // The copy of alive keeps this object valid until the loop has run or dropped the event,
        // even if the worker has ended by then. The flag is read again at delivery, because
        // cancel() may come after the event was queued.
        MainLoop::main().post([this, keep = alive, event = std::move(event)]() {
            if (!cancelled.load()) event();
        });
    }
    // The last event: the transfer is over once it has run, or once the loop drops it.
    void postLast(std::function<void()> event) {
        // A shared_ptr to null with a deleter serves as a scope guard: the deleter runs when the
        // last copy of the queued closure is destroyed. That covers an event that ran, one skipped
        // as cancelled and one the loop discarded.
        std::shared_ptr<void> over(nullptr, [keep = alive](void*) { keep->finish(); });
        MainLoop::main().post([this, keep = alive, over = std::move(over), event = std::move(event)]() {
            if (!cancelled.load()) event();
        });
    }
    std::shared_ptr<Shared> alive;  // set while the worker runs, for posted events
};

namespace {
bool isRedirectStatus(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// libcurl passes one header line per call, not null-terminated, hence the copy into a string.
// Status lines of redirect responses come through here too, so the response event fires once for
// each of them.
size_t passportHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* shared = static_cast<PassportTransfer::Shared*>(user);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new response (after a redirect, say): its body starts again.
        const size_t space = line.find(' ');
        // In "HTTP/1.1 302 Found" the text after the first space is "302 Found", and strtol stops
        // after 302. A line without a space gives status 0.
        const long status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        shared->received = 0;
        shared->status = status;
        shared->location = false;
        shared->redirectBody = false;
        auto response = shared->events.response;
        shared->post([response, status]() { if (response) response(status); });
    } else if (line.size() > 9 && ::strncasecmp(line.c_str(), "location:", 9) == 0) {
        shared->location = true;
    } else if (line == "\r\n" || line == "\n") {
        // The blank line ends the headers. The decision waits until here because Location may
        // stand anywhere among them; a 302 without Location keeps its body as an ordinary reply.
        shared->redirectBody = shared->location && isRedirectStatus(shared->status);
    }
    return size * count;
}

size_t passportBodyBytes(char* data, size_t size, size_t count, void* user) {
    auto* shared = static_cast<PassportTransfer::Shared*>(user);
    const size_t bytes = size * count;
    if (shared->redirectBody) return bytes;
    shared->received += bytes;
    // A body of exactly bodyLimit bytes passes; with the default of 1048576, byte 1048577 trips
    // it. The chunk that crosses the limit is not delivered, though earlier ones already were.
    if (shared->received > shared->options.bodyLimit) {
        shared->overLimit = true;
        return 0;  // aborts the transfer
    }
    auto sink = shared->events.data;
    // The bytes are copied because libcurl's buffer is valid only during this callback, while the
    // event runs later on another thread.
    shared->post([sink, chunk = std::string(data, bytes)]() { if (sink) sink(chunk); });
    return bytes;
}

// The socket of every connection, counted; the hop was judged before libcurl got here.
curl_socket_t openPassportSocket(void*, curlsocktype, curl_sockaddr* address) {
    g_sockets.fetch_add(1);
    // SOCK_CLOEXEC keeps the connection from being inherited by a program that the process
    // executes.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Runs the easy handle to its end: CURLM_OK and the transfer's own result, or the multi
// interface's failure.
CURLMcode runOneHop(PassportTransfer::Shared& shared, CURLcode* result) {
    int running = 1;
    CURLMcode code = CURLM_OK;
    while (running && !shared.cancelled.load()) {
        code = curl::api().multi_perform(shared.multi, &running);
        if (code != CURLM_OK || !running) break;
        // Sleeps for at most a second at a time. A multi_wakeup() sent between the loop's check of
        // cancelled and this call is not lost: it makes the next poll return at once.
        if (!TransferWorkers::poll(shared.multi, 1000, &code)) {
            shared.cancelled.store(true);  // the end of the game: nothing more is delivered
            break;
        }
        if (code != CURLM_OK) break;
    }
    *result = CURLE_OK;
    int queued = 0;
    // The transfer's own error arrives as a DONE message, not through multi_perform()'s return
    // code. After a cancellation there may be none and the result stays CURLE_OK, so the caller
    // has to look at cancelled as well.
    while (CURLMsg* message = curl::api().multi_info_read(shared.multi, &queued))
        if (message->msg == CURLMSG_DONE) *result = message->data.result;
    return code;
}

// The next hop's URL when the response just read is a redirect; "" when it is not.
std::string redirectTarget(PassportTransfer::Shared& shared) {
    // With following switched off, libcurl still works out the absolute URL it would have gone to.
    // The string belongs to the handle, so it is returned as a copy before the handle is reused.
    char* target = nullptr;
    if (!isRedirectStatus(shared.status) ||
        curl::api().easy_getinfo(shared.easy, CURLINFO_REDIRECT_URL, &target) != CURLE_OK || !target)
        return std::string();
    return target;
}

// Points the handle at the next hop; false when libcurl refused it.
bool restartAt(PassportTransfer::Shared& shared, const std::string& url) {
    // A finished easy handle has to leave the multi handle and be added again before it runs
    // another request. The time limit therefore counts afresh for each hop.
    std::lock_guard<std::mutex> lock(shared.multiMutex);
    return curl::api().multi_remove_handle(shared.multi, shared.easy) == CURLM_OK &&
           curl::api().easy_setopt(shared.easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
           curl::api().multi_add_handle(shared.multi, shared.easy) == CURLM_OK;
}

// scheme://host:port of a URL, for the log: the rest, and a user's name and password
// before the host, may be secrets. A URL written without the "//" (http:user:pw@host)
// carries them as well.
std::string originOf(const std::string& url) {
    const size_t colon = url.find(':');
    size_t start = colon != std::string::npos && colon < url.find_first_of("/?#") ? colon + 1 : 0;
    if (url.compare(start, 2, "//") == 0) start += 2;
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    return url.substr(0, start) + authority;
}

void runPassportTransfer(std::shared_ptr<PassportTransfer::Shared> shared) {
    std::string url = shared->options.url;
    std::string refused;
    CURLcode result = CURLE_OK;
    CURLMcode code = CURLM_OK;
    for (int redirects = 0;; ++redirects) {
        code = runOneHop(*shared, &result);
        if (code != CURLM_OK || result != CURLE_OK || shared->overLimit || shared->cancelled.load()) break;
        const std::string next = redirectTarget(*shared);
        if (next.empty()) break;
        const auto& rule = shared->options.redirectRefusal;
        // The count is tested before the rule is asked. With maxRedirects 5, redirects runs from 0
        // to 4 for the hops that may be followed, so the sixth redirect is refused. The rule runs
        // on the worker thread, not on the main loop.
        const std::string why = redirects >= shared->options.maxRedirects ? "too many redirects"
                                : rule                                     ? rule(url, next)
                                                                           : "redirects are not followed";
        if (!why.empty()) {
            refused = why;
            // Logged on the main loop, with the other lines of the request.
            const std::string line = "VADedAdedivuz: a redirect to " + originOf(next) + " was refused: " + why;
            shared->post([line]() { log("%s", line.c_str()); });
            break;
        }
        url = next;
        if (!restartAt(*shared, url)) {
            refused = "the redirect could not be followed";
            break;
        }
    }
    // One final event at most: a failure of the multi interface comes first, then the transfer's
    // own failure, else completion. The size limit is tested before libcurl's text, which would
    // merely report a write error.
    if (!shared->cancelled.load()) {
        if (code != CURLM_OK) {
            auto failure = shared->events.failure;
            const std::string text = curl::api().multi_strerror(code);
            shared->postLast([failure, text]() { if (failure) failure(text); });
        } else if (result != CURLE_OK || shared->overLimit || !refused.empty()) {
            auto failure = shared->events.failure;
            const std::string text = shared->overLimit      ? "the reply is too large"
                                     : !refused.empty()     ? "redirect refused: " + refused
                                                            : curl::api().easy_strerror(result);
            shared->postLast([failure, text]() { if (failure) failure(text); });
        } else {
            auto completion = shared->events.completion;
            shared->postLast([completion]() { if (completion) completion(); });
        }
    }
    {
        std::lock_guard<std::mutex> lock(shared->multiMutex);
        if (shared->cancelled.load()) TransferWorkers::giveUp(shared->easy);
        // The easy handle leaves the multi handle before either is freed, as libcurl requires.
        // Clearing both pointers under the lock makes a later cancel() skip its wakeup.
        curl::api().multi_remove_handle(shared->multi, shared->easy);
        curl::api().easy_cleanup(shared->easy);  // closes the connection
        curl::api().multi_cleanup(shared->multi);
        shared->easy = nullptr;
        shared->multi = nullptr;
    }
    // Breaks the object's reference to itself, without which it would never be freed. It comes
    // after the last post, since posted events copy alive.
    shared->alive.reset();
}
}  // namespace

// The caller must keep the returned pointer for as long as it wants events: dropping the last one
// cancels the transfer.
std::shared_ptr<PassportTransfer> PassportTransfer::start(const Options& options, Events events) {
    TransferWorkers::startLibraries();
    auto shared = std::make_shared<Shared>();
    shared->options = options;
    shared->events = std::move(events);
    shared->easy = curl::api().easy_init();
    shared->multi = curl::api().multi_init();
    if (!shared->easy || !shared->multi) {
        if (shared->easy) curl::api().easy_cleanup(shared->easy);
        if (shared->multi) curl::api().multi_cleanup(shared->multi);
        return nullptr;
    }
    CURL* easy = shared->easy;
    bool ok = curl::api().easy_setopt(easy, CURLOPT_URL, options.url.c_str()) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openPassportSocket) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.timeoutMs) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_HEADERFUNCTION, passportHeaderLine) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_HEADERDATA, shared.get()) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_WRITEFUNCTION, passportBodyBytes) == CURLE_OK &&
              curl::api().easy_setopt(easy, CURLOPT_WRITEDATA, shared.get()) == CURLE_OK;
    if (ok && options.caBundle) {
        // CURL_BLOB_COPY makes libcurl take its own copy, so the certificates need not outlive
        // this call.
        curl_blob blob{const_cast<char*>(options.caBundle->data()), options.caBundle->size(), CURL_BLOB_COPY};
        ok = curl::api().easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob) == CURLE_OK;
    }
    if (ok) ok = curl::api().multi_add_handle(shared->multi, easy) == CURLM_OK;
    if (!ok) {
        curl::api().easy_cleanup(shared->easy);
        curl::api().multi_cleanup(shared->multi);
        return nullptr;
    }
    // Set before the worker starts, because its first event already copies it.
    shared->alive = shared;
    g_started.fetch_add(1);
    std::shared_ptr<PassportTransfer> transfer(new PassportTransfer(shared));
    transfer->worker_ = TransferWorkers::start([shared]() { runPassportTransfer(shared); });
    return transfer;
}

namespace {
std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

std::string PassportTransfer::systemCAFile() {
    std::string path;
    if (CURL* probe = curl::api().easy_init()) {
        char* file = nullptr;
        // A fresh handle reports the path libcurl was built with. It is copied before the cleanup
        // that may free it.
        if (curl::api().easy_getinfo(probe, CURLINFO_CAINFO, &file) == CURLE_OK && file) path = file;
        curl::api().easy_cleanup(probe);
    }
    return path;
}

std::optional<std::string> PassportTransfer::caBundleWith(const std::string& extraFile) {
    std::optional<std::string> extra = readWholeFile(extraFile);
    if (!extra || extra->find("-----BEGIN CERTIFICATE-----") == std::string::npos) return std::nullopt;
    std::string bundle;
    const std::string system = systemCAFile();
    if (!system.empty()) bundle = readWholeFile(system).value_or("");
    // Without the line break, an END line lacking one would run into the next BEGIN line and spoil
    // both certificates. When the system file is unknown or unreadable, the result is the extra
    // file alone.
    if (!bundle.empty() && bundle.back() != '\n') bundle += '\n';
    return bundle + *extra;
}

uint64_t PassportTransfer::startedCount() { return g_started.load(); }

uint64_t PassportTransfer::socketsOpened() { return g_sockets.load(); }

int PassportTransfer::unfinishedCount() { return g_unfinished.load(); }

void PassportTransfer::cancel() {
    // The flag is set before the wakeup so that the woken worker sees it. Calling this again, or
    // after the transfer has ended, does nothing further.
    shared_->cancelled.store(true);
    shared_->finish();
    std::lock_guard<std::mutex> lock(shared_->multiMutex);
    if (shared_->multi) curl::api().multi_wakeup(shared_->multi);
}

PassportTransfer::~PassportTransfer() {
    // Has to precede join(), which would otherwise wait for the reply or the time limit.
    cancel();
    TransferWorkers::join(worker_);
}

}  // namespace stage::account
