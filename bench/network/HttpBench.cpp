// The HTTP client and the updater's unzip step against plain tools doing the same work:
// 200 sequential GETs of a 1 KB body through HttpClient (send to callback on the main
// thread) against the same GETs with a fresh libcurl easy handle each, one 10 MB body both
// ways, and the unpacking of a 20 MB, 200-file package against `unzip -q` (the updater
// also syncs every staged file to the disk before its journal names it). Each prints
// `ratio=` (ours over the reference). Scripts' requests (st.XMLHttpRequest: open, send,
// handler, responseText) are compared with the same requests through HttpClient.
#include "support/PeerProcess.h"
#include "stage/extension/AssetsManager.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/AutoreleasePool.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/network/HttpClient.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/LuaEngine.h"
#include "stage/scripting/lua-bindings/manual/LuaStack.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using stage::network::HttpClient;
using stage::network::HttpRequest;
using stage::network::HttpResponse;
using HttpClock = std::chrono::steady_clock;

namespace {

constexpr int kSmallRequests = 200;
constexpr int kSmallBody = 1024;
constexpr int kLargeBody = 10 * 1024 * 1024;

std::string httpPeerPath() {
    return std::string(STAGE_BENCH_PEERS_DIR) + "/http_server.py";
}

double secondsSince(HttpClock::time_point start) {
    return std::chrono::duration<double>(HttpClock::now() - start).count();
}

// Runs scheduler frames back to back (no sleep: the wait is what is measured) until
// `done` or 60 s.
template <class F>
bool runFramesUntil(F done) {
    const auto deadline = HttpClock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (HttpClock::now() > deadline) return false;
        stage::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    return true;
}

// One GET through the client; the byte count of the body, or -1 on failure.
long clientGet(const std::string& url) {
    long received = -1;
    bool called = false;
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(url.c_str());
    request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
        called = true;
        if (response->isSucceed()) received = static_cast<long>(response->getResponseData()->size());
    });
    HttpClient::getInstance()->send(request);
    if (!runFramesUntil([&] { return called; })) received = -1;
    request->release();
    return received;
}

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The same GET with a fresh easy handle, as a program without the client would do it.
long curlGet(const std::string& url) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return code == CURLE_OK && status == 200 ? static_cast<long>(body.size()) : -1;
}

// Times `requests` GETs of `bytes` each, both ways, in alternating rounds, and reports the
// ratio of the best rounds (the machine is shared, so single rounds are noisy).
void compareGets(benchmark::State& state, const char* label, int requests, int bytes, int rounds) {
    stage::test::PeerProcess server(httpPeerPath(), {"--lifetime=600"});
    if (!server.ok()) {
        state.SkipWithError("no HTTP server");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bytes/" + std::to_string(bytes);
    if (clientGet(url) != bytes || curlGet(url) != bytes) {  // warm-up, and a check of both paths
        state.SkipWithError("the server did not answer");
        return;
    }
    double client = 1e9, raw = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            auto start = HttpClock::now();
            for (int i = 0; i < requests; ++i)
                if (clientGet(url) != bytes) state.SkipWithError("client request failed");
            client = std::min(client, secondsSince(start));
            start = HttpClock::now();
            for (int i = 0; i < requests; ++i)
                if (curlGet(url) != bytes) state.SkipWithError("libcurl request failed");
            raw = std::min(raw, secondsSince(start));
        }
    }
    state.counters["client_ms"] = client * 1000;
    state.counters["libcurl_ms"] = raw * 1000;
    std::printf("%s (best of %d): client %.1f ms, libcurl %.1f ms; ratio=%.2f\n", label, rounds, client * 1000,
                raw * 1000, client / raw);
}

void BM_HttpSmallGets(benchmark::State& state) {
    compareGets(state, "200 GETs of 1 KB", kSmallRequests, kSmallBody, 3);
}
BENCHMARK(BM_HttpSmallGets)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HttpLargeBody(benchmark::State& state) {
    compareGets(state, "one 10 MB body", 1, kLargeBody, 7);
}
BENCHMARK(BM_HttpLargeBody)->Iterations(1)->Unit(benchmark::kMillisecond);

// Sends `count` requests one after another from script, each from the handler of the one
// before, reading every body; sets the global "done" (and "failed" for a wrong body).
constexpr const char* kScriptRequests = R"(
function runRequests(url, count, size)
    done, failed = false, false
    local sent = 0
    local function one()
        local xhr = st.XMLHttpRequest:new()
        xhr:registerScriptHandler(function(text)
            if text ~= "ok" or #xhr.responseText ~= size then failed = true end
            sent = sent + 1
            if sent < count and not failed then one() else done = true end
        end)
        xhr:open("GET", url)
        xhr:send()
    end
    one()
end
)";

bool scriptFlag(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const bool value = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return value;
}

void BM_ScriptXhrGets(benchmark::State& state) {
    stage::test::PeerProcess server(httpPeerPath(), {"--lifetime=600"});
    if (!server.ok()) {
        state.SkipWithError("no HTTP server");
        return;
    }
    stage::LuaEngine* engine = stage::LuaEngine::getInstance();
    stage::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    engine->executeString(kScriptRequests);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/bytes/" + std::to_string(kSmallBody);
    const std::string run = "runRequests('" + url + "', " + std::to_string(kSmallRequests) + ", " +
                            std::to_string(kSmallBody) + ")";
    auto scriptRound = [&] {
        const auto start = HttpClock::now();
        engine->executeString(run.c_str());
        const bool finished = runFramesUntil([&] { return scriptFlag(L, "done"); });
        stage::PoolManager::getInstance()->getCurrentPool()->clear();
        return finished && !scriptFlag(L, "failed") ? secondsSince(start) : -1.0;
    };
    if (scriptRound() < 0 || clientGet(url) != kSmallBody) {  // warm-up, and a check of both paths
        state.SkipWithError("the requests failed");
        return;
    }
    double script = 1e9, client = 1e9;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round) {
            const double took = scriptRound();
            if (took < 0) state.SkipWithError("a script request failed");
            script = std::min(script, took);
            const auto start = HttpClock::now();
            for (int i = 0; i < kSmallRequests; ++i)
                if (clientGet(url) != kSmallBody) state.SkipWithError("client request failed");
            client = std::min(client, secondsSince(start));
        }
    }
    state.counters["script_ms"] = script * 1000;
    state.counters["client_ms"] = client * 1000;
    std::printf("200 script requests of 1 KB (best of 3): script %.1f ms, client %.1f ms; ratio=%.2f\n", script * 1000,
                client * 1000, script / client);
}
BENCHMARK(BM_ScriptXhrGets)->Iterations(1)->Unit(benchmark::kMillisecond);

// A 200-file package of about 20 MB: hexadecimal noise packs to about half its size.
bool writePackage(const std::string& path) {
    const std::string script =
        "import os, sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for i in range(200):\n"
        "        z.writestr('res/part%d/file%03d.dat' % (i % 10, i), os.urandom(100000).hex())\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" " + path;
    return std::system(command.c_str()) == 0;
}

void BM_UpdaterUnzip(benchmark::State& state) {
    char folder[] = "/tmp/stage-unzip-bench-XXXXXX";
    if (!mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = folder;
    const std::string package = root + "/package.zip";
    if (!writePackage(package)) {
        state.SkipWithError("cannot write the package");
        return;
    }
    double ours = 0, reference = 0;
    bool ok = true;
    for (auto _ : state) {
        // The updater unpacks storage path + its package name into the storage path.
        const std::string storage = root + "/ours/";
        std::system(("mkdir -p " + storage + " && cp " + package + " " + storage +
                     stage::extension::AssetsManager::packageFileName("http://127.0.0.1/p.zip")).c_str());
        auto* updater = new stage::extension::AssetsManager("http://127.0.0.1/p.zip", "http://127.0.0.1/v",
                                                            storage.c_str());
        auto start = HttpClock::now();
        ok = updater->uncompress();
        ours = secondsSince(start);
        updater->release();

        const std::string theirs = root + "/theirs";
        start = HttpClock::now();
        ok = ok && std::system(("unzip -q -o " + package + " -d " + theirs).c_str()) == 0;
        reference = secondsSince(start);
    }
    std::system(("rm -rf " + root).c_str());
    if (!ok) {
        state.SkipWithError("unpacking failed (is unzip installed?)");
        return;
    }
    state.counters["updater_ms"] = ours * 1000;
    state.counters["unzip_ms"] = reference * 1000;
    std::printf("unzip of 20 MB, 200 files: updater %.1f ms, unzip -q %.1f ms; ratio=%.2f\n", ours * 1000,
                reference * 1000, ours / reference);
}
BENCHMARK(BM_UpdaterUnzip)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
