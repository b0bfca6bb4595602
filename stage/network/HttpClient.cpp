#include "stage/network/HttpClient.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/platform/linux/CurlLibrary.h"
#include "stage/platform/linux/TransferWorkers.h"
#include "stage/scene/Director.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace stage::network {

namespace {

// The stop sentinel: the worker stops when it takes this very request; never freed.
HttpRequest* const s_requestSentinel = new HttpRequest();
HttpClient* s_httpClient = nullptr;
std::atomic<double> s_downloadProgress{0.0};
std::atomic<double> s_uploadProgress{0.0};

}  // namespace

// One worker and its queues. Reference counts are main-thread only, so the queues hold
// plain pointers whose references are taken and given back on the main thread: send()
// takes the queue's reference, the worker hands it on to the response it builds, and the
// dispatch on the main thread gives both back. A worker that stops (an end, or the client
// going) keeps its queues: they are never freed, so what they still hold is neither
// delivered, nor released on the worker, nor destroyed while the program exits.
struct HttpClientWorker {
    std::mutex requestMutex;
    std::condition_variable wake;       // with requestMutex
    std::deque<HttpRequest*> requests;  // under requestMutex
    bool stopped = false;               // under requestMutex: the end has come
    bool clientGone = false;            // under requestMutex: post nothing more
    std::mutex responseMutex;
    std::deque<HttpResponse*> responses;  // under responseMutex
    Scheduler* scheduler = nullptr;       // the director's when the worker started
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

// The running worker's; main thread only. Stopped ones are kept here.
HttpClientWorker* s_worker = nullptr;
std::vector<HttpClientWorker*>& stoppedWorkers() {
    static auto* workers = new std::vector<HttpClientWorker*>();
    return *workers;
}

// The body of one response, up to the client's limit.
struct BodySink {
    std::vector<char>* body;
    size_t limit;
    bool tooLarge;
};

size_t writeData(void* ptr, size_t size, size_t nmemb, void* stream) {
    auto* sink = static_cast<BodySink*>(stream);
    const size_t length = size * nmemb;
    if (length > sink->limit - std::min(sink->limit, sink->body->size())) {
        sink->tooLarge = true;
        return 0;  // a short count ends the transfer
    }
    sink->body->insert(sink->body->end(), static_cast<char*>(ptr), static_cast<char*>(ptr) + length);
    return length;
}

// Header lines are bounded by libcurl itself.
size_t writeHeaderData(void* ptr, size_t size, size_t nmemb, void* stream) {
    auto* sink = static_cast<std::vector<char>*>(stream);
    const size_t length = size * nmemb;
    sink->insert(sink->end(), static_cast<char*>(ptr), static_cast<char*>(ptr) + length);
    return length;
}

// Never aborts a transfer.
int progress_callback(void*, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    s_downloadProgress.store(dltotal > 0 && dlnow > 0 ? double(dlnow) / double(dltotal) : 0.0);
    s_uploadProgress.store(ultotal > 0 && ulnow > 0 ? double(ulnow) / double(ultotal) : 0.0);
    return 0;
}

// Script-supplied URLs and the redirects they lead to stay on the web.
constexpr const char* kHttpProtocols = "http,https";
constexpr long kHttpMaxRedirects = 10;

class CURLRaii {
public:
    CURLRaii() : _curl(curl::api().easy_init()) {}
    ~CURLRaii() {
        if (_curl) curl::api().easy_cleanup(_curl);
        if (_headers) curl::api().slist_free_all(_headers);
    }
    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    template <class T>
    bool setOption(CURLoption option, T data) {
        return curl::api().easy_setopt(_curl, option, data) == CURLE_OK;
    }

    bool init(const HttpClient* client, HttpRequest* request, void* body, void* header, char* errorBuffer) {
        if (!_curl) return false;
        if (!setOption(CURLOPT_ERRORBUFFER, errorBuffer)) return false;
        if (!setOption(CURLOPT_TIMEOUT, long(client->getTimeoutForRead()))) return false;
        if (!setOption(CURLOPT_CONNECTTIMEOUT, long(client->getTimeoutForConnect()))) return false;
        setOption(CURLOPT_SSL_VERIFYPEER, 1L);
        setOption(CURLOPT_SSL_VERIFYHOST, 2L);
        setOption(CURLOPT_NOSIGNAL, 1L);
        setOption(CURLOPT_NOPROGRESS, 0L);
        setOption(CURLOPT_XFERINFOFUNCTION, progress_callback);
        setOption(CURLOPT_XFERINFODATA, const_cast<char*>("flag"));
        if (!setOption(CURLOPT_PROTOCOLS_STR, kHttpProtocols)) return false;
        if (!setOption(CURLOPT_REDIR_PROTOCOLS_STR, kHttpProtocols)) return false;
        if (!setOption(CURLOPT_MAXREDIRS, kHttpMaxRedirects)) return false;
        // A declared length over the limit is refused before the body comes.
        if (!setOption(CURLOPT_MAXFILESIZE_LARGE, curl_off_t(static_cast<BodySink*>(body)->limit))) return false;
        const std::vector<std::string>& headers = request->getHeaders();
        if (!headers.empty()) {
            for (const std::string& line : headers) {
                curl_slist* grown = curl::api().slist_append(_headers, line.c_str());
                if (!grown) return false;
                _headers = grown;
            }
            if (!setOption(CURLOPT_HTTPHEADER, _headers)) return false;
        }
        return setOption(CURLOPT_URL, request->getUrl()) && setOption(CURLOPT_WRITEFUNCTION, writeData) &&
               setOption(CURLOPT_WRITEDATA, body) && setOption(CURLOPT_HEADERFUNCTION, writeHeaderData) &&
               setOption(CURLOPT_HEADERDATA, header);
    }

    // True for a completed transfer with a 2xx status; the code is read only after a
    // transfer that completed.
    bool perform(long* responseCode) {
        _lastResult = TransferWorkers::perform(_curl);
        _bodyExceeded = _lastResult == CURLE_FILESIZE_EXCEEDED;
        if (_lastResult != CURLE_OK) return false;
        _lastResult = curl::api().easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, responseCode);
        if (_lastResult != CURLE_OK) return false;
        _completed = true;
        return static_cast<unsigned long>(*responseCode - 200) < 100;
    }

    // For failures libcurl left no text for (a malformed URL, a rejected option); a
    // completed transfer with a non-2xx status has none.
    const char* lastErrorText() const {
        if (_completed) return "";
        return _lastResult == CURLE_OK ? "request not performed" : curl::api().easy_strerror(_lastResult);
    }
    // The server declared a body over the limit.
    bool bodyExceeded() const { return _bodyExceeded; }

private:
    CURLcode _lastResult = CURLE_OK;
    bool _bodyExceeded = false;
    bool _completed = false;
    CURL* _curl;
    curl_slist* _headers = nullptr;
};

bool setBody(CURLRaii& curl, HttpRequest* request) {
    // No pointer for an empty body: libcurl then sends Content-Length 0.
    char* data = request->getRequestData();
    return curl.setOption(CURLOPT_POSTFIELDS, data ? data : "") &&
           curl.setOption(CURLOPT_POSTFIELDSIZE, long(request->getRequestDataSize()));
}

void processResponse(const HttpClient* client, HttpResponse* response, char* errorBuffer) {
    HttpRequest* request = response->getHttpRequest();
    long responseCode = -1;
    bool ok = false;
    // Each transfer starts with an empty error text, so a non-2xx reply carries no older one.
    errorBuffer[0] = '\0';
    const HttpRequest::Type type = request->getRequestType();
    if (type == HttpRequest::Type::UNKNOWN || static_cast<int>(type) < 0 ||
        static_cast<int>(type) > static_cast<int>(HttpRequest::Type::DELETE)) {
        response->setResponseCode(-1);
        response->setSucceed(false);
        response->setErrorBuffer("unknown request type");
        return;
    }
    CURLRaii curl;
    BodySink body{response->getResponseData(), client->getMaxResponseSize(), false};
    std::vector<char>* header = response->getResponseHeader();
    if (curl.init(client, request, &body, header, errorBuffer)) {
        bool options = false;
        switch (type) {
        case HttpRequest::Type::GET:
            options = curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
            break;
        case HttpRequest::Type::POST:
            options = curl.setOption(CURLOPT_POST, 1L) && setBody(curl, request);
            break;
        case HttpRequest::Type::PUT:
            options = curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") && setBody(curl, request);
            break;
        case HttpRequest::Type::DELETE:
            options = curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
            break;
        default:
            break;
        }
        ok = options && curl.perform(&responseCode);
    }
    response->setResponseCode(responseCode);
    response->setSucceed(ok);
    if (body.tooLarge || curl.bodyExceeded()) {
        char text[96];
        snprintf(text, sizeof text, "response body larger than %zu bytes", body.limit);
        log("HttpClient: %s refused: %s", request->getUrl(), text);
        std::vector<char>().swap(*body.body);
        response->setErrorBuffer(text);
        return;
    }
    if (!ok) response->setErrorBuffer(errorBuffer[0] ? errorBuffer : curl.lastErrorText());
}

}  // namespace

HttpClient* HttpClient::getInstance() {
    if (!s_httpClient) s_httpClient = new HttpClient();
    return s_httpClient;
}

namespace {

// Main thread: the running worker stops once it is done with what it is doing; what it
// holds then is never delivered.
void stopWorker(bool withSentinel) {
    HttpClientWorker* worker = s_worker;
    if (!worker) return;
    {
        std::lock_guard<std::mutex> lock(worker->requestMutex);
        if (withSentinel) {
            // What was queued before the sentinel is still performed, and not delivered.
            worker->requests.push_back(s_requestSentinel);
            worker->clientGone = true;
        } else {
            worker->stopped = true;
        }
    }
    worker->wake.notify_one();
    stoppedWorkers().push_back(worker);
    s_worker = nullptr;
}

}  // namespace

HttpClient::~HttpClient() {
    stopWorker(true);
    s_httpClient = nullptr;
}

double HttpClient::getDownloadProgress() { return s_downloadProgress.load(); }
double HttpClient::getUploadProgress() { return s_uploadProgress.load(); }

bool HttpClient::lazyInitThreadSemphore() {
    if (s_worker) return true;
    // The libraries start here, on the main thread, before any worker calls them.
    TransferWorkers::startLibraries();
    static std::once_flag endArmed;
    std::call_once(endArmed, [] { TransferWorkers::onEnd([] { stopWorker(false); }); });
    auto* worker = new HttpClientWorker();
    worker->scheduler = Director::getInstance()->getScheduler();
    s_worker = worker;
    TransferWorkers::start([this, worker] { networkThread(worker); });
    return true;
}

void HttpClient::send(HttpRequest* request) {
    lazyInitThreadSemphore();
    if (!request) return;
    request->retain();  // send's reference, given back after the callback
    request->retain();  // the queue's, handed on to the response
    {
        std::lock_guard<std::mutex> lock(s_worker->requestMutex);
        s_worker->requests.push_back(request);
    }
    s_worker->wake.notify_one();
}

void HttpClient::networkThread(HttpClientWorker* worker) {
    for (;;) {
        HttpRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(worker->requestMutex);
            worker->wake.wait(lock, [worker] { return worker->stopped || !worker->requests.empty(); });
            if (worker->stopped) break;  // what is still queued is never sent
            request = worker->requests.front();
            worker->requests.pop_front();
        }
        if (request == s_requestSentinel) break;

        // The response adopts the queue's reference on the request instead of taking one.
        auto* response = new HttpResponse(request, HttpResponse::AdoptRequest{});
        processResponse(this, response, worker->errorBuffer);
        {
            std::lock_guard<std::mutex> lock(worker->responseMutex);
            worker->responses.push_back(response);  // the response's own first reference
        }
        bool deliver = false;
        {
            std::lock_guard<std::mutex> lock(worker->requestMutex);
            deliver = !worker->stopped && !worker->clientGone;
        }
        // After an end the main thread's queue may be gone with the director: one that
        // comes after the check above is caught by the hand-over.
        if (deliver)
            TransferWorkers::handOver([worker, client = this] {
                worker->scheduler->performFunctionInMainThread([client] { client->dispatchResponseCallbacks(); });
            });
    }
}

void HttpClient::dispatchResponseCallbacks() {
    HttpClientWorker* worker = s_worker;
    HttpResponse* response = nullptr;
    {
        if (!worker) return;  // the worker has stopped
        std::lock_guard<std::mutex> lock(worker->responseMutex);
        if (worker->responses.empty()) return;
        response = worker->responses.front();
        worker->responses.pop_front();
    }
    HttpRequest* request = response->getHttpRequest();
    if (request->getCallback()) {
        request->getCallback()(this, response);
    } else if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    response->release();  // gives back the request's queue reference too
    request->release();   // send's
}

}  // namespace stage::network
