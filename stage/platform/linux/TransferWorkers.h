#pragma once

// The engine's worker threads that call the transfer library (and, through it, the TLS
// library), and their end. The libraries' global set-up is not made for threads: it runs
// once on the main thread before the first such worker starts. The TLS library frees
// itself at the program's exit, from an exit handler it arms when it starts; the end of
// the workers is armed after it, so it runs first. An end (the director's, and the
// program's exit) aborts the transfers in flight at once, tells the clients' idle workers
// to stop, and waits at most kEndWait for every worker started before it to return; those
// that did are joined. One that is still busy then (in no transfer: unpacking, say) is
// left running, with a log line; its later transfers fail at once and it hands nothing
// over to the main thread. A transfer the end aborts waits for no name lookup.
#include "stage/platform/linux/CurlLibrary.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace stage {

class TransferWorkers {
public:
    // What the end of the game may wait for its workers: the bound it keeps for sockets
    // still closing.
    static constexpr std::chrono::milliseconds kEndWait{1000};

    // Main thread, before the first transfer (later calls cost nothing).
    static void startLibraries();

    // Main thread: runs `body` on a thread of its own, joined at the next end (or once it
    // has returned, by a later start). The id is for join().
    static uint64_t start(std::function<void()> body);
    // Main thread: waits for that worker to return and joins it (nothing when it has been
    // joined already).
    static void join(uint64_t id);

    // On a worker: runs the easy handle to its end as curl_easy_perform does, except that
    // the end of the worker aborts it at once, and one begun after that end is not begun;
    // both give CURLE_ABORTED_BY_CALLBACK. Elsewhere (the main thread's own transfers,
    // which no end can overtake) it is curl_easy_perform.
    static CURLcode perform(CURL* easy);
    // On a worker: curl_multi_poll for at most timeoutMs, cut short by the end. False
    // once the end of the worker has come; `code` is the poll's result otherwise.
    static bool poll(CURLM* multi, int timeoutMs, CURLMcode* code);
    // On a worker: its end has come.
    static bool ended();
    // On a worker: runs `post` (what posts to the main thread) unless the worker's end
    // has come, and never while an end marks the workers, so that what it posts to (the
    // director's scheduler, say) is still there: an end goes on to free it. False when it
    // did not run. Elsewhere it runs `post`.
    static bool handOver(const std::function<void()>& post);
    // On a worker, for a transfer given up (the end's, a cancel): its removal from the
    // multi handle and its clean-up then wait for no name lookup still under way; the
    // lookup's own thread ends by itself.
    static void giveUp(CURL* easy);

    // Main thread: `stop` runs at every end, after the transfers are aborted, for a client
    // whose worker waits for work of its own.
    static void onEnd(std::function<void()> stop);
    // Main thread: the end of the workers started so far, as above, at most `limit`.
    // True when every one of them has returned.
    static bool end(std::chrono::milliseconds limit);
    // Workers started and not joined yet. For tests.
    static size_t count();
};

}  // namespace stage
