#pragma once

#include "stage/foundation/Ref.h"

#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace stage::network {

class WebSocket;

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

// The worker thread of one socket and the two queues between it and the main thread.
// Its per-frame update hands at most one event to the socket.
class WsThreadHelper : public Ref {
public:
    WsThreadHelper();
    // Unschedules itself, joins the worker; queued messages are dropped.
    ~WsThreadHelper() override;

    bool createThread(const WebSocket& ws);
    void quitSubThread() { _needQuit = true; }
    bool needQuit() const { return _needQuit; }
    void joinSubThread();

    void sendMessageToUIThread(WsMessage* msg);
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
        std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
        if (!_subThreadWsMessageQueue.empty() && f(_subThreadWsMessageQueue.front().get())) {
            _subThreadWsMessageQueue.pop_front();
        }
        more = !_subThreadWsMessageQueue.empty();
    }
    bool hasSubThreadMessages();

    void update(float dt);

private:
    void wsThreadEntryFunc();

    std::list<std::unique_ptr<WsMessage>> _UIWsMessageQueue;
    // The received messages in the main-thread queue and their bytes, under its mutex.
    size_t _queuedMessages = 0;
    size_t _queuedBytes = 0;
    std::list<std::unique_ptr<WsMessage>> _subThreadWsMessageQueue;
    std::mutex _UIWsMessageQueueMutex;
    std::mutex _subThreadWsMessageQueueMutex;
    std::thread _subThreadInstance;
    WebSocket* _ws = nullptr;
    std::atomic<bool> _needQuit{false};
};

}  // namespace stage::network
