#pragma once

#include "stage/network/HttpRequest.h"
#include "stage/network/HttpResponse.h"

#include <atomic>
#include <cstddef>

namespace stage::network {

struct HttpClientWorker;

// The process-wide HTTP client: one worker performs the requests one at a time in send
// order, and each response reaches the main thread through the director's scheduler,
// where the request's callback runs. At an end (the director's, or the program's exit) the
// transfer in flight is aborted and the worker stops: what it was doing and what was still
// queued is never delivered, and the next send starts a new worker.
class HttpClient {
public:
    static HttpClient* getInstance();

    // Takes a reference on the request until its callback has run. Main thread.
    void send(HttpRequest* request);

    // Of whichever transfer reported last; 0 when its total is unknown.
    static double getDownloadProgress();
    static double getUploadProgress();

    int getTimeoutForConnect() const { return _timeoutForConnect; }
    int getTimeoutForRead() const { return _timeoutForRead; }

    // Most body bytes one response may hold in memory. A longer body (declared or
    // received) fails the request with an error text saying so, and none of it is kept.
    static constexpr size_t kDefaultMaxResponseSize = 16 * 1024 * 1024;
    // For requests sent afterwards.
    void setMaxResponseSize(size_t bytes) { _maxResponseSize = bytes; }
    size_t getMaxResponseSize() const { return _maxResponseSize; }

    // Delivers at most one queued response. Main thread, once per posted function.
    void dispatchResponseCallbacks();

    virtual ~HttpClient();

private:
    HttpClient() = default;
    bool lazyInitThreadSemphore();
    void networkThread(HttpClientWorker* worker);

    int _timeoutForConnect = 30;
    int _timeoutForRead = 60;
    std::atomic<size_t> _maxResponseSize{kDefaultMaxResponseSize};
};

}  // namespace stage::network
