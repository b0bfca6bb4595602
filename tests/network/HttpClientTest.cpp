/*
 * Drives the HTTP client against a local peer server and checks the status, body, headers, error
 * text and reference counts that come back. Many of the tests go through sendAndWait, which sends
 * one request, runs the main thread until the callback has fired and copies the response into an
 * HttpOutcome. The others build their own requests to watch ordering, the choice of callback,
 * progress or shutdown. The client is a shared instance whose error text, download progress and
 * size limit carry over from one request to the next, so a test that changes the limit has to put
 * it back. Each request is created with one reference owned by the test, which must release it.
 */
#include "stage/network/HttpClient.h"
#include "stage/scene/Director.h"
#include "support/HttpPeer.h"
#include "support/MainThreadPump.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace stage;
using namespace stage::network;
using stage::test::HttpPeer;
using stage::test::PeakMemory;
using stage::test::pumpMainThreadUntil;

namespace {

// A copy of the response that can still be read after the callback has returned. The initial code
// 0 differs from the -1 the client reports for a failed transfer.
struct HttpOutcome {
    bool called = false;
    bool succeed = false;
    long code = 0;
    std::string body;
    std::string header;
    std::string error;
    unsigned int requestReferences = 0;
};

// Sends one request and runs the main thread until its callback has run.
HttpOutcome sendAndWait(HttpRequest::Type type, const std::string& url, const std::string& body = "",
                        const std::vector<std::string>& headers = {}) {
    HttpOutcome outcome;
    auto* request = new HttpRequest();
    request->setRequestType(type);
    request->setUrl(url.c_str());
    // The length is passed explicitly, so a body with a zero byte inside is sent whole.
    request->setRequestData(body.data(), body.size());
    request->setHeaders(headers);
    // Writes into the local outcome by reference, so the main thread is pumped below before this
    // function returns.
    request->setResponseCallback([&outcome](HttpClient*, HttpResponse* response) {
        outcome.called = true;
        outcome.succeed = response->isSucceed();
        outcome.code = response->getResponseCode();
        outcome.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
        outcome.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
        outcome.error = response->getErrorBuffer();
    });
    HttpClient::getInstance()->send(request);
    EXPECT_TRUE(pumpMainThreadUntil([&] { return outcome.called; })) << url;
    // Read before release(): at a count of 1, the release would destroy the request. A 1 here
    // means that the client has given up its own references.
    outcome.requestReferences = request->getReferenceCount();
    request->release();
    return outcome;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.ok()); }
    HttpPeer peer;
};

TEST_F(HttpClientTest, GetFollowsRedirectAndOnlyTheCallersReferenceRemains) {
    HttpOutcome got = sendAndWait(HttpRequest::Type::GET, peer.url("/redirect"));
    EXPECT_TRUE(got.succeed);
    EXPECT_EQ(200, got.code);
    EXPECT_EQ("hello", got.body);
    // The 302 status line is still in the header text, so the headers of the redirect are kept
    // along with those of the final reply.
    EXPECT_NE(std::string::npos, got.header.find("HTTP/1.1 302"));
    EXPECT_EQ(1u, got.requestReferences);
}

// For these two methods the redirect is itself the answer: the transfer completes, but a 302 does
// not count as success, and the body is the redirect's own "moved".
TEST_F(HttpClientTest, PostAndPutDoNotFollowRedirects) {
    for (HttpRequest::Type type : {HttpRequest::Type::POST, HttpRequest::Type::PUT}) {
        HttpOutcome got = sendAndWait(type, peer.url("/redirect"), "x");
        EXPECT_FALSE(got.succeed);
        EXPECT_EQ(302, got.code);
        EXPECT_EQ("moved", got.body);
    }
}

TEST_F(HttpClientTest, ErrorStatusKeepsBodyAndCarriesNoOlderErrorText) {
    // A failed transfer first fills the shared error text...
    HttpOutcome closed = sendAndWait(HttpRequest::Type::GET, "http://127.0.0.1:1/");
    EXPECT_FALSE(closed.succeed);
    // With no HTTP reply there is no status to report, and the code is -1.
    EXPECT_EQ(-1, closed.code);
    EXPECT_FALSE(closed.error.empty());
    // ...which the next, completed transfer must not report.
    HttpOutcome missing = sendAndWait(HttpRequest::Type::GET, peer.url("/status/404"));
    // A completed transfer can fail too: a 404 clears isSucceed() but still delivers its real code
    // and body.
    EXPECT_FALSE(missing.succeed);
    EXPECT_EQ(404, missing.code);
    EXPECT_EQ("status 404", missing.body);
    EXPECT_EQ("", missing.error);
}

TEST_F(HttpClientTest, MethodsBodiesAndHeaderLinesReachTheServerInOrder) {
    // An empty lengthLine means that the length header is not checked for that case.
    struct Case {
        HttpRequest::Type type;
        std::string body;
        std::string method;
        std::string lengthLine;
    };
    // The PUT body is built with an explicit size of 7 (3 + 1 + 3 bytes), because a string made
    // from the bare literal would end at the zero byte after "bin". An empty POST must still
    // announce a length of 0.
    const Case cases[] = {
        {HttpRequest::Type::POST, "a=1&b=2", "POST", "Content-Length: 7"},
        {HttpRequest::Type::POST, "", "POST", "Content-Length: 0"},
        {HttpRequest::Type::PUT, std::string("bin\0ary", 7), "PUT", "Content-Length: 7"},
        {HttpRequest::Type::DELETE, "", "DELETE", ""},
        {HttpRequest::Type::GET, "", "GET", ""},
    };
    for (const Case& c : cases) {
        HttpOutcome got = sendAndWait(c.type, peer.url("/echo"), c.body, {"X-First: 1", "X-Second: two"});
        ASSERT_TRUE(got.succeed) << c.method;
        // rfind with position 0 matches only at the start, so this checks that the echoed text
        // begins with the method line.
        EXPECT_EQ(0u, got.body.rfind(c.method + "\n", 0)) << got.body;
        const size_t first = got.body.find("X-First: 1\n");
        const size_t second = got.body.find("X-Second: two\n");
        ASSERT_NE(std::string::npos, first) << got.body;
        ASSERT_NE(std::string::npos, second) << got.body;
        EXPECT_LT(first, second);
        if (!c.lengthLine.empty()) {
            EXPECT_NE(std::string::npos, got.body.find(c.lengthLine + "\n")) << got.body;
        }
        // The first blank line ends the echoed headers, and the body starts two characters later.
        // For an empty body that position equals the text's length, where substr returns "" and
        // does not throw.
        const size_t end = got.body.find("\n\n");
        ASSERT_NE(std::string::npos, end);
        EXPECT_EQ(c.body, got.body.substr(end + 2)) << c.method;
    }
}

TEST_F(HttpClientTest, HostileRepliesAndBadRequestsFailCleanly) {
    struct Case {
        std::string name;
        HttpRequest::Type type;
        std::string url;
        long code;
        std::string error;  // a part of the error text; empty: any non-empty text
    };
    // The unknown type is paired with a working URL, so that only the type can make it fail. All
    // the cases expect -1, since none of them ends in a usable reply.
    const Case cases[] = {
        {"truncated body", HttpRequest::Type::GET, peer.url("/truncated"), -1, ""},
        {"300 KB header line", HttpRequest::Type::GET, peer.url("/bigheader"), -1, ""},
        {"redirect loop", HttpRequest::Type::GET, peer.url("/loop"), -1, ""},
        {"redirect to file", HttpRequest::Type::GET, peer.url("/to-file"), -1, ""},
        {"redirect to ftp", HttpRequest::Type::GET, peer.url("/to-ftp"), -1, ""},
        {"file URL", HttpRequest::Type::GET, "file:///etc/hostname", -1, ""},
        {"unknown type", HttpRequest::Type::UNKNOWN, peer.url("/ok"), -1, "unknown request type"},
        {"empty URL", HttpRequest::Type::GET, "", -1, ""},
    };
    for (const Case& c : cases) {
        HttpOutcome got = sendAndWait(c.type, c.url);
        EXPECT_TRUE(got.called) << c.name;
        EXPECT_FALSE(got.succeed) << c.name;
        EXPECT_EQ(c.code, got.code) << c.name;
        EXPECT_FALSE(got.error.empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_EQ(c.error, got.error) << c.name;
        }
        // Nothing was read from the local disk.
        if (c.name.find("file") != std::string::npos) {
            // The name test picks out "redirect to file" and "file URL"; the bodies of the other
            // cases are left unchecked.
            EXPECT_EQ("", got.body) << c.name;
        }
        EXPECT_EQ(1u, got.requestReferences) << c.name;
    }
}

TEST_F(HttpClientTest, CallbacksRunInSendOrderOnePerPostedFunction) {
    std::vector<std::string> order;
    std::vector<HttpRequest*> requests;
    // A large body goes first and an error status last, so the order of the callbacks cannot come
    // from size or success. The path doubles as the tag by which the callback identifies its
    // request.
    for (const char* path : {"/bytes/50000", "/ok", "/status/500"}) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(peer.url(path).c_str());
        request->setTag(path);
        request->setResponseCallback([&order](HttpClient*, HttpResponse* response) {
            order.push_back(response->getHttpRequest()->getTag());
        });
        HttpClient::getInstance()->send(request);
        requests.push_back(request);
    }
    ASSERT_TRUE(pumpMainThreadUntil([&] { return order.size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"/bytes/50000", "/ok", "/status/500"}), order);
    for (HttpRequest* request : requests) {
        EXPECT_EQ(1u, request->getReferenceCount());
        request->release();
    }
}

// Derives from Ref so that a request can hold a reference on it, which the test below counts.
class SelectorTarget : public Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) {
        calls++;
        code = response->getResponseCode();
    }
    int calls = 0;
    long code = 0;
};

TEST_F(HttpClientTest, FunctionCallbackWinsOverSelectorAndNoCallbackIsFine) {
    auto* target = new SelectorTarget();
    int functionCalls = 0;

    auto* both = new HttpRequest();
    both->setRequestType(HttpRequest::Type::GET);
    both->setUrl(peer.url("/ok").c_str());
    both->setResponseCallback(target, static_cast<SEL_HttpResponse>(&SelectorTarget::onResponse));
    both->setResponseCallback([&](HttpClient*, HttpResponse*) { functionCalls++; });
    // One reference is the test's own and one is held by the request, which keeps the selector's
    // target even though a function callback was set after it.
    EXPECT_EQ(2u, target->getReferenceCount());

    auto* selectorOnly = new HttpRequest();
    selectorOnly->setRequestType(HttpRequest::Type::GET);
    selectorOnly->setUrl(peer.url("/status/201").c_str());
    selectorOnly->setResponseCallback(target, static_cast<SEL_HttpResponse>(&SelectorTarget::onResponse));

    auto* none = new HttpRequest();
    none->setRequestType(HttpRequest::Type::GET);
    none->setUrl(peer.url("/ok").c_str());

    // A null request is ignored, and the three real ones that follow must still complete.
    HttpClient::getInstance()->send(nullptr);
    HttpClient::getInstance()->send(both);
    HttpClient::getInstance()->send(selectorOnly);
    HttpClient::getInstance()->send(none);
    // This request has no callback to signal its end, so the test waits for the client to drop its
    // references. It was sent last, and requests are finished in order, so the other two are done
    // by then.
    ASSERT_TRUE(pumpMainThreadUntil([&] { return none->getReferenceCount() == 1; }));
    EXPECT_EQ(1, functionCalls);
    // The single call came from selectorOnly, as the code 201 confirms; the request with both
    // callbacks ran only its function.
    EXPECT_EQ(1, target->calls);
    EXPECT_EQ(201, target->code);
    EXPECT_EQ(1u, both->getReferenceCount());
    EXPECT_EQ(1u, selectorOnly->getReferenceCount());
    both->release();
    selectorOnly->release();
    none->release();
    // The two requests gave back their references on the target when they were destroyed, taking
    // the count from 3 to 1.
    EXPECT_EQ(1u, target->getReferenceCount());
    target->release();
}

TEST_F(HttpClientTest, BodyWithoutLengthKeepsDownloadProgressAtZero) {
    // A known length moves the progress first, so the zero below is not left over.
    HttpOutcome sized = sendAndWait(HttpRequest::Type::GET, peer.url("/bytes/100000"));
    ASSERT_TRUE(sized.succeed);
    EXPECT_EQ(1.0, HttpClient::getDownloadProgress());

    bool done = false;
    double highest = 0.0;
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(peer.url("/nolength").c_str());
    std::string body;
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
        done = true;
        body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
    });
    HttpClient::getInstance()->send(request);
    // The value left by the sized transfer stays until this one first reports.
    bool reported = false;
    // The progress is sampled each time the condition is evaluated. Samples are ignored until the
    // first 0.0, because the 1.0 of the sized transfer is still there at the start and would
    // otherwise become the highest value.
    ASSERT_TRUE(pumpMainThreadUntil([&] {
        const double progress = HttpClient::getDownloadProgress();
        reported = reported || progress == 0.0;
        if (reported) highest = std::max(highest, progress);
        return done;
    }));
    EXPECT_TRUE(reported);
    EXPECT_EQ(0.0, highest);
    // The body arrives whole although its length was never declared.
    EXPECT_EQ(4000u, body.size());
    request->release();
}

// A body over the client's limit fails the request, declared or streamed, and is not held.
TEST_F(HttpClientTest, BodiesOverTheLimitFailWithoutBeingHeld) {
    HttpClient* client = HttpClient::getInstance();
    ASSERT_EQ(client->getMaxResponseSize(), HttpClient::kDefaultMaxResponseSize);
    const std::string refusal = "response body larger than " + std::to_string(HttpClient::kDefaultMaxResponseSize) + " bytes";
    for (const char* path : {"/flood/1073741824", "/flood-stream/1073741824"}) {
        SCOPED_TRACE(path);
        // Created inside the loop, so the memory rise is measured for each path separately.
        const PeakMemory memory;
        HttpOutcome got = sendAndWait(HttpRequest::Type::GET, peer.url(path));
        EXPECT_FALSE(got.succeed);
        EXPECT_EQ("", got.body);
        EXPECT_EQ(refusal, got.error);
        // The peer offers 1 GiB (1073741824 bytes), so a rise below 64 MiB shows that the body was
        // not collected before being refused.
        EXPECT_LT(memory.riseBytes(), 64 * PeakMemory::kMiB);
    }
    // The limit is a setting; a body of exactly the limit is whole.
    client->setMaxResponseSize(5);
    // "hello" is exactly 5 bytes and passes, while 6 bytes are refused. The third body declares no
    // length, so its excess can be noticed only while it streams in.
    HttpOutcome whole = sendAndWait(HttpRequest::Type::GET, peer.url("/ok"));
    HttpOutcome over = sendAndWait(HttpRequest::Type::GET, peer.url("/bytes/6"));
    HttpOutcome streamed = sendAndWait(HttpRequest::Type::GET, peer.url("/nolength"));
    // Restored before the checks, because the client is shared and later tests rely on the
    // default.
    client->setMaxResponseSize(HttpClient::kDefaultMaxResponseSize);
    EXPECT_TRUE(whole.succeed);
    EXPECT_EQ("hello", whole.body);
    EXPECT_FALSE(over.succeed);
    EXPECT_EQ("response body larger than 5 bytes", over.error);
    EXPECT_FALSE(streamed.succeed);
    EXPECT_EQ("", streamed.body);
    EXPECT_EQ("response body larger than 5 bytes", streamed.error);
}

// The game's end (the director's) aborts the request in flight at once and never sends
// the one queued behind it: the server sees the connection closed long before its answer
// is due, neither callback runs, and a request sent afterwards gets a worker of its own.
TEST_F(HttpClientTest, TheDirectorsEndAbortsTheRequestInFlightAndDropsTheQueue) {
    int calls = 0;
    std::vector<HttpRequest*> dropped;
    for (const char* path : {"/late/60?in-flight", "/late/0?queued"}) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(peer.url(path).c_str());
        request->setResponseCallback([&calls](HttpClient*, HttpResponse*) { calls++; });
        HttpClient::getInstance()->send(request);
        dropped.push_back(request);
    }
    // Waits until the server holds the first request, so that the end comes in the middle of a
    // transfer with the second request still queued. The text after "?" tells the requests apart
    // in the peer's lines.
    ASSERT_EQ("LATE /late/60?in-flight waiting", peer.readLine());
    Director* director = Director::getInstance();
    director->end();
    // One turn of the main loop is run after end() before the test looks for the hang-up.
    director->mainLoop();
    EXPECT_EQ("LATE /late/60?in-flight hung up", peer.readLine());

    HttpOutcome after = sendAndWait(HttpRequest::Type::GET, peer.url("/late/0?after"));
    EXPECT_TRUE(after.succeed) << after.error;
    EXPECT_EQ("late", after.body);
    // The peer reports requests as they arrive, so a line for "?queued" would have been read here
    // first.
    EXPECT_EQ("LATE /late/0?after waiting", peer.readLine()) << "the queued request was sent";
    // Checked after a later request has completed, which gave a stray callback time to run.
    EXPECT_EQ(0, calls);
    // The stopped worker keeps its own references on them.
    for (HttpRequest* request : dropped) request->release();
}

}  // namespace
