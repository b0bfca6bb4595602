#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "stage/scene/ConsoleReplies.h"

namespace stage {

// The console's work for the main thread. Any thread queues; the main thread runs.
//
// Jobs: each client's main-thread work, one command line's whole at a time, in the order
// queued; run through the scheduler (so nothing while the director is paused), a bounded
// share a frame, one client's line after another's, passing over clients over their reply
// backlog, and nothing after a line that paused the director.
//
// Directives: the director's own commands, in one queue in the order queued over every
// client, run by the director's main loop at its next pass (or the frame clock's next
// refresh), paused or stopped alike. A directive may wait for the jobs its client queued
// before it, while those can run; the directives behind it wait with it.
class ConsoleMainThreadQueue {
public:
    // wake: tells the console thread that work has run (clients held back may be read).
    ConsoleMainThreadQueue(ConsoleReplies& replies, std::function<void()> wake);
    ConsoleMainThreadQueue(const ConsoleMainThreadQueue&) = delete;
    ConsoleMainThreadQueue& operator=(const ConsoleMainThreadQueue&) = delete;

    // Queues a client's main-thread work and has the scheduler run the queue.
    void queueJob(int client, std::vector<std::function<void()>> work);
    // Queues a directive; fn runs on the main thread, then the answer ends with its
    // prompt. afterEarlierWork: once the client's jobs queued before it have run, while
    // they can run (the director neither paused nor stopped, the client within its reply
    // backlog).
    void queueDirective(int client, const ConsoleReplies::Answer& answer, std::function<void()> fn,
                        bool afterEarlierWork);
    // Main thread: runs queued jobs, a bounded share of them unless `all`; true when work
    // is left. Then wakes the console thread.
    bool runJobs(bool all);

private:
    // The main-thread work of one command line (or of a post outside any line).
    struct Job {
        int client;
        std::vector<std::function<void()>> work;
        uint64_t number = 0;  // in the order queued, over every client
    };
    // A director directive waiting in the directives' queue.
    struct Directive {
        int client;
        ConsoleReplies::Answer answer;
        std::function<void()> fn;
        // Runs once the client's jobs numbered below this have run; 0: at once.
        uint64_t after;
    };

    // Has the scheduler run the queue once (on the next frame it updates).
    void postJobRun();
    // runJobs without waking the console thread.
    bool runShare(bool all);
    // Main thread: runs the directives due, in order, up to one that waits for its
    // client's work; while one waits, looks again at the main loop's next pass.
    void runDirectives();
    // Whether the first directive may run now, under _mutex.
    bool isDueLocked(const Directive& directive);
    // Has the main loop run the directives' queue at its next pass.
    void postDirectiveRun();

    ConsoleReplies& _replies;
    std::function<void()> _wake;
    // Jobs by client, each in command order, and the clients that have some in the order
    // they are served; the directives in the order queued (all guarded by _mutex).
    std::mutex _mutex;
    std::unordered_map<int, std::deque<Job>> _jobs;
    std::deque<int> _jobTurns;
    bool _jobsPosted = false;  // a run of the jobs is posted to the scheduler
    uint64_t _nextJob = 1;
    std::deque<Directive> _directives;
    bool _directivesPosted = false;  // a run of the directives is queued for the main loop
    bool _runningDirectives = false;  // main thread only
    // Work posted to the main thread checks this before it touches the queue.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace stage
