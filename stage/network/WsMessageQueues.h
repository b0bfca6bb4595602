#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>

namespace stage::network {

// One queued event or outgoing message. Owns its data.
struct WsMessage {
    enum Kind : unsigned int {
        SEND_STRING = 0,   // to the worker
        SEND_BINARY = 1,   // to the worker
        OPEN = 2,          // to the main thread
        MESSAGE = 3,       // to the main thread
        ERROR_OCCURRED = 4,  // to the main thread
        CLOSE = 5,         // to the main thread
    };

    explicit WsMessage(unsigned int kind) : what(kind) {}
    ~WsMessage();
    WsMessage(const WsMessage&) = delete;
    WsMessage& operator=(const WsMessage&) = delete;

    unsigned int what;
    void* obj = nullptr;  // a WebSocket::Data for SEND_STRING, SEND_BINARY and MESSAGE
};

// The two queues between a socket's main thread and its worker: events for the main
// thread (with a count of the received messages waiting, which the worker keeps within
// limits) and messages for the worker to send. Each queue has its own mutex; the two are
// never held together.
class WsMessageQueues {
public:
    void sendMessageToUIThread(WsMessage* msg);
    // Main thread: the front event, or null when none waits.
    std::unique_ptr<WsMessage> takeUIMessage();
    // Worker: queues a received message of `bytes` bytes for the main thread unless the
    // received messages already waiting would then pass either limit; false then, and the
    // message is not queued (the caller still owns it).
    bool queueReceivedMessage(WsMessage* msg, size_t bytes, size_t maxMessages, size_t maxBytes);
    // Worker: the bytes a received message may have (its length plus one) to be queued
    // now; 0 when no message would be. Only grows until the worker queues again.
    size_t roomForReceived(size_t maxMessages, size_t maxBytes);
    // Drops the received messages still waiting (other events stay); returns how many.
    size_t dropReceivedMessages();

    void sendMessageToSubThread(WsMessage* msg);
    // Worker: calls `f` on the queue's front under its lock, for one frame's write, and
    // drops the message when `f` returns true; `more` tells whether anything is left.
    template <class F>
    void withSubThreadFront(F&& f, bool& more) {
        std::lock_guard<std::mutex> lock(_subThreadMutex);
        if (!_subThread.empty() && f(_subThread.front().get())) _subThread.pop_front();
        more = !_subThread.empty();
    }
    bool hasSubThreadMessages();

private:
    std::list<std::unique_ptr<WsMessage>> _UIThread;
    // The received messages in the main-thread queue and their bytes, under its mutex.
    size_t _queuedMessages = 0;
    size_t _queuedBytes = 0;
    std::list<std::unique_ptr<WsMessage>> _subThread;
    std::mutex _UIThreadMutex;
    std::mutex _subThreadMutex;
};

}  // namespace stage::network
