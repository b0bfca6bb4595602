#include "stage/scene/ConsoleMainThreadQueue.h"

#include <chrono>
#include <utility>

#include "stage/foundation/Scheduler.h"
#include "stage/scene/Director.h"
#include "stage/scene/DisplayLinkDirector.h"

namespace stage {

namespace {

// The console's jobs one frame starts at most, in pieces and in time.
constexpr size_t kJobsPerFrame = 256;
constexpr std::chrono::milliseconds kJobTimePerFrame(4);

}  // namespace

ConsoleMainThreadQueue::ConsoleMainThreadQueue(ConsoleReplies& replies, std::function<void()> wake)
    : _replies(replies), _wake(std::move(wake)) {}

void ConsoleMainThreadQueue::queueDirective(int client, const ConsoleReplies::Answer& answer,
                                            std::function<void()> fn, bool afterEarlierWork) {
    _replies.countJobs(client, 1);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _directives.push_back(Directive{client, answer, std::move(fn), afterEarlierWork ? _nextJob : 0});
    }
    postDirectiveRun();
}

void ConsoleMainThreadQueue::postDirectiveRun() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (_directivesPosted)
            return;
        _directivesPosted = true;
    }
    std::weak_ptr<int> alive = _alive;
    Director::getInstance()->performInMainLoop([this, alive] {
        if (alive.expired())
            return;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _directivesPosted = false;
        }
        runDirectives();
    });
}

bool ConsoleMainThreadQueue::isDueLocked(const Directive& directive) {
    if (directive.after == 0)
        return true;
    const auto found = _jobs.find(directive.client);
    if (found == _jobs.end() || found->second.front().number >= directive.after)
        return true;
    // Work that cannot run now would hold this directive, and every one behind it, for
    // good: it takes effect before that work.
    Director* d = Director::getInstance();
    if (d->isPaused())
        return true;
    if (const auto* link = dynamic_cast<const DisplayLinkDirector*>(d); link && link->isInvalid())
        return true;
    return _replies.isOverReplyBacklog(directive.client);
}

void ConsoleMainThreadQueue::runDirectives() {
    // A directive's own work (end runs the queued jobs) runs no directive inside it.
    if (_runningDirectives)
        return;
    _runningDirectives = true;
    bool waiting = false;
    for (;;) {
        Directive directive;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_directives.empty())
                break;
            if (!isDueLocked(_directives.front())) {
                waiting = true;
                break;
            }
            directive = std::move(_directives.front());
            _directives.pop_front();
        }
        directive.fn();
        // The answer ends here: the loop's next pass may purge the director.
        _replies.finishAnswer(directive.answer);
        _replies.countJobs(directive.client, -1);
    }
    _runningDirectives = false;
    if (waiting)
        postDirectiveRun();
}

void ConsoleMainThreadQueue::queueJob(int client, std::vector<std::function<void()>> work) {
    _replies.countJobs(client, static_cast<long>(work.size()));
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::deque<Job>& jobs = _jobs[client];
        if (jobs.empty())
            _jobTurns.push_back(client);
        jobs.push_back(Job{client, std::move(work), _nextJob++});
        if (_jobsPosted)
            return;
        _jobsPosted = true;
    }
    postJobRun();
}

void ConsoleMainThreadQueue::postJobRun() {
    // One run at a time through the scheduler, which runs nothing while the director is
    // paused; a run that leaves work posts the next, which comes a frame later.
    std::weak_ptr<int> alive = _alive;
    Director::getInstance()->getScheduler()->performFunctionInMainThread([this, alive] {
        if (alive.expired())
            return;
        runJobs(false);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _jobsPosted = !_jobs.empty();
            if (!_jobsPosted)
                return;
        }
        postJobRun();
    });
}

bool ConsoleMainThreadQueue::runJobs(bool all) {
    const bool left = runShare(all);
    // Clients held back behind that work may be read again now, not a poll later.
    _wake();
    return left;
}

bool ConsoleMainThreadQueue::runShare(bool all) {
    const auto start = std::chrono::steady_clock::now();
    size_t ran = 0;
    size_t passed = 0;  // clients passed over in a row, whose replies wait unsent
    for (;;) {
        Job job;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_jobTurns.empty())
                return false;
            if (!all && (ran >= kJobsPerFrame || std::chrono::steady_clock::now() - start >= kJobTimePerFrame ||
                         passed >= _jobTurns.size()))
                return true;
            // One piece of each client's work in turn.
            const int client = _jobTurns.front();
            _jobTurns.pop_front();
            bool backedUp = false;
            if (!all)
                backedUp = _replies.isOverReplyBacklog(client);
            if (backedUp) {
                _jobTurns.push_back(client);
                ++passed;
                continue;
            }
            passed = 0;
            auto found = _jobs.find(client);
            job = std::move(found->second.front());
            found->second.pop_front();
            if (found->second.empty())
                _jobs.erase(found);
            else
                _jobTurns.push_back(client);
        }
        for (const auto& fn : job.work)
            fn();
        ran += job.work.size();
        _replies.countJobs(job.client, -static_cast<long>(job.work.size()));
        // A directive that waited for this work takes effect now, before later work.
        runDirectives();
        // What a pause holds waits for resume.
        if (!all && Director::getInstance()->isPaused())
            return true;
    }
}

}  // namespace stage
