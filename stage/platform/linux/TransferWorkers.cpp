/*
 * Runs bodies on threads of their own and records each in a registry, whose one mutex guards the
 * list, the end marks and the return marks. A worker's transfers go through perform() and poll(),
 * which record the multi handle being waited in; end() marks the workers, wakes those handles,
 * runs the clients' stops and waits for the return marks. Threads are joined with the mutex
 * released, by start(), join() or end(). startLibraries() has to come before the first transfer,
 * and starting and ending belong to the main thread.
 */
#include "stage/platform/linux/TransferWorkers.h"

#include "stage/foundation/Log.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace stage {

namespace {

// Shared by the registry, the worker's own thread and an end() in progress, so t_worker stays
// valid while the body runs. The marks change under the registry's mutex; ended is atomic because
// ended() reads it without.
struct Worker {
    uint64_t id = 0;
    std::thread thread;                // until joined or left running
    std::atomic<bool> ended{false};    // its end has come
    bool returned = false;             // its body has returned
    CURLM* polling = nullptr;          // the multi handle it waits in
};

// Never destroyed: workers report their return while the program exits.
struct Registry {
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::shared_ptr<Worker>> workers;
    std::vector<std::function<void()>> stops;
    bool exiting = false;
    uint64_t nextId = 1;
};

Registry& registry() {
    static auto* instance = new Registry();
    return *instance;
}

// Null on threads that start() did not make, which is how perform(), poll() and handOver() tell
// where they run.
thread_local Worker* t_worker = nullptr;

// Under the registry's lock: takes out the workers that have returned, with the threads
// still to join.
void takeReturned(Registry& r, std::vector<std::thread>& joinable) {
    auto done = std::stable_partition(r.workers.begin(), r.workers.end(),
                                      [](const std::shared_ptr<Worker>& w) { return !w->returned; });
    for (auto it = done; it != r.workers.end(); ++it)
        if ((*it)->thread.joinable()) joinable.push_back(std::move((*it)->thread));
    r.workers.erase(done, r.workers.end());
}

void joinAll(std::vector<std::thread>& threads) {
    for (std::thread& thread : threads) thread.join();
}

void endAtExit() {
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.exiting = true;  // a worker started from another exit handler ends at once
    }
    TransferWorkers::end(TransferWorkers::kEndWait);
}

}  // namespace

void TransferWorkers::startLibraries() {
    static std::once_flag started;
    std::call_once(started, [] {
        curl::api().global_init(CURL_GLOBAL_DEFAULT);
        // Armed after the TLS library's own exit handler, so it runs before it.
        std::atexit(endAtExit);
    });
}

uint64_t TransferWorkers::start(std::function<void()> body) {
    Registry& r = registry();
    auto worker = std::make_shared<Worker>();
    std::vector<std::thread> returned;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        worker->id = r.nextId++;
        worker->ended = r.exiting;
        takeReturned(r, returned);
        r.workers.push_back(worker);
    }
    joinAll(returned);  // each of them is only returning
    std::thread thread([worker, body = std::move(body)] {
        t_worker = worker.get();
        body();
        t_worker = nullptr;
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        // Set under the mutex, so a waiter cannot miss it between checking and going to sleep.
        worker->returned = true;
        r.returned.notify_all();
    });
    std::lock_guard<std::mutex> lock(r.mutex);
    worker->thread = std::move(thread);
    return worker->id;
}

void TransferWorkers::join(uint64_t id) {
    Registry& r = registry();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = std::find_if(r.workers.begin(), r.workers.end(),
                           [id](const std::shared_ptr<Worker>& w) { return w->id == id; });
    if (it == r.workers.end()) return;
    std::shared_ptr<Worker> worker = *it;
    // A worker waiting for its own return would wait for ever. Detached, it stays listed until it
    // has returned and a later call takes it out.
    if (worker->thread.joinable() && worker->thread.get_id() == std::this_thread::get_id()) {
        worker->thread.detach();  // its own last reference went on it
        return;
    }
    r.returned.wait(lock, [&] { return worker->returned; });
    std::thread thread = std::move(worker->thread);
    // Searched for again, as the wait let go of the mutex and the list may have changed meanwhile.
    r.workers.erase(std::find(r.workers.begin(), r.workers.end(), worker));
    // The thread may still be freeing what its body captured, which may itself need the mutex.
    lock.unlock();
    // Not joinable when an earlier end() ran out of time and detached it.
    if (thread.joinable()) thread.join();
}

CURLcode TransferWorkers::perform(CURL* easy) {
    if (!t_worker) return curl::api().easy_perform(easy);
    if (ended()) return CURLE_ABORTED_BY_CALLBACK;
    const curl::Api& api = curl::api();
    CURLM* multi = api.multi_init();
    if (!multi) return CURLE_FAILED_INIT;
    if (api.multi_add_handle(multi, easy) != CURLM_OK) {
        api.multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    // Stays when the transfer stops without a finished message for this handle.
    CURLcode result = CURLE_FAILED_INIT;
    for (;;) {
        int running = 0;
        CURLMcode code = api.multi_perform(multi, &running);
        if (code == CURLM_OK && !running) {
            int left = 0;
            while (CURLMsg* message = api.multi_info_read(multi, &left))
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
            break;
        }
        // The same wait as curl_easy_perform's.
        if (code == CURLM_OK && !poll(multi, 1000, &code)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (code != CURLM_OK) {
            result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
            break;
        }
    }
    // Must come before the removal, which is where the library would wait. A transfer aborted by
    // its own callback gives the same code and comes here too.
    if (result == CURLE_ABORTED_BY_CALLBACK) giveUp(easy);
    api.multi_remove_handle(multi, easy);
    api.multi_cleanup(multi);
    return result;
}

// Waits with the mutex released. A wake-up sent after the handle is recorded but before multi_poll
// begins is not lost: the library makes that poll return at once.
bool TransferWorkers::poll(CURLM* multi, int timeoutMs, CURLMcode* code) {
    Worker* worker = t_worker;
    if (worker) {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (worker->ended) return false;
        worker->polling = multi;  // the end wakes it from now on
    }
    *code = curl::api().multi_poll(multi, nullptr, 0, timeoutMs, nullptr);
    if (!worker) return true;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Cleared under the mutex before the caller can clean the handle up, so end() never wakes a
    // freed one.
    worker->polling = nullptr;
    return !worker->ended;
}

bool TransferWorkers::ended() { return t_worker && t_worker->ended.load(); }

// On a worker, post runs with the registry's mutex held, so it must not call functions that take
// it, such as start(), poll() or count(): the mutex is not recursive.
bool TransferWorkers::handOver(const std::function<void()>& post) {
    Worker* worker = t_worker;
    if (!worker) {
        post();
        return true;
    }
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);  // the end marks the workers under it
    if (worker->ended) return false;
    post();
    return true;
}

void TransferWorkers::giveUp(CURL* easy) {
    // Without it the library waits for the lookup to return, however long that takes.
    curl::api().easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
}

// Stops are never taken out again and can run at the program's exit too, so what they capture must
// live that long.
void TransferWorkers::onEnd(std::function<void()> stop) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.stops.push_back(std::move(stop));
}

bool TransferWorkers::end(std::chrono::milliseconds limit) {
    Registry& r = registry();
    std::vector<std::shared_ptr<Worker>> ending;
    std::vector<std::function<void()>> stops;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // With no worker listed there is nobody to stop, and the stops are not run.
        if (r.workers.empty()) return true;
        for (const std::shared_ptr<Worker>& worker : r.workers) {
            worker->ended = true;
            if (worker->polling) curl::api().multi_wakeup(worker->polling);
            ending.push_back(worker);
        }
        // Copied so that they run without the mutex, which a stop may need.
        stops = r.stops;
    }
    for (const std::function<void()>& stop : stops) stop();
    std::vector<std::thread> returned;
    size_t busy = 0;
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        // One limit for all of them together, not one each. If two of three return in time, busy
        // becomes 1 and the result is false.
        r.returned.wait_for(lock, limit, [&] {
            return std::all_of(ending.begin(), ending.end(), [](const std::shared_ptr<Worker>& w) { return w->returned; });
        });
        for (const std::shared_ptr<Worker>& worker : ending) {
            if (worker->returned) continue;
            ++busy;
            // Kept, so that a later end waits for it too; it can no longer be joined.
            if (worker->thread.joinable()) worker->thread.detach();
        }
        takeReturned(r, returned);
    }
    joinAll(returned);
    if (busy > 0) log("network: %zu worker thread(s) still busy at the end, left running", busy);
    return busy == 0;
}

// Includes workers that have returned but not been taken out yet, and those an end left running.
size_t TransferWorkers::count() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.workers.size();
}

}  // namespace stage
