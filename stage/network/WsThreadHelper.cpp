#include "stage/network/WsThreadHelper.h"

#include "stage/foundation/Scheduler.h"
#include "stage/network/WebSocket.h"
#include "stage/scene/Director.h"

#include <algorithm>
#include <iterator>

namespace stage::network {

WsMessage::~WsMessage() {
    auto* data = static_cast<WebSocket::Data*>(obj);
    if (data) {
        delete[] data->bytes;
        delete data;
    }
}

WsThreadHelper::WsThreadHelper() {
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
}

WsThreadHelper::~WsThreadHelper() {
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    joinSubThread();
}

bool WsThreadHelper::createThread(const WebSocket& ws) {
    _ws = const_cast<WebSocket*>(&ws);
    _subThreadInstance = std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
    return true;
}

void WsThreadHelper::joinSubThread() {
    if (_subThreadInstance.joinable() && _subThreadInstance.get_id() != std::this_thread::get_id()) {
        _subThreadInstance.join();
    }
}

void WsThreadHelper::wsThreadEntryFunc() {
    // Direct calls, not through the vtable: the owner of a socket derives from it, and its
    // own destructor runs while this worker is still stepping.
    _ws->WebSocket::onSubThreadStarted();
    while (!_needQuit) {
        if (_ws->WebSocket::onSubThreadLoop() != 0) break;
    }
    _ws->WebSocket::onSubThreadEnded();
}

void WsThreadHelper::sendMessageToUIThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
    _UIWsMessageQueue.emplace_back(msg);
}

void WsThreadHelper::sendMessageToSubThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    _subThreadWsMessageQueue.emplace_back(msg);
}

size_t WsThreadHelper::roomForReceived(size_t maxMessages, size_t maxBytes) {
    std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
    return _queuedMessages < maxMessages && _queuedBytes < maxBytes ? maxBytes - _queuedBytes : 0;
}

bool WsThreadHelper::queueReceivedMessage(WsMessage* msg, size_t bytes, size_t maxMessages, size_t maxBytes) {
    std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
    if (_queuedMessages >= maxMessages || bytes > maxBytes || _queuedBytes > maxBytes - bytes) return false;
    _UIWsMessageQueue.emplace_back(msg);
    ++_queuedMessages;
    _queuedBytes += bytes;
    return true;
}

size_t WsThreadHelper::dropReceivedMessages() {
    std::list<std::unique_ptr<WsMessage>> dropped;
    {
        std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
        for (auto it = _UIWsMessageQueue.begin(); it != _UIWsMessageQueue.end();) {
            auto next = std::next(it);
            if ((*it)->what == WsMessage::MESSAGE) dropped.splice(dropped.end(), _UIWsMessageQueue, it);
            it = next;
        }
        _queuedMessages = 0;
        _queuedBytes = 0;
    }
    return dropped.size();  // freed here, outside the lock
}

bool WsThreadHelper::hasSubThreadMessages() {
    std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
    return !_subThreadWsMessageQueue.empty();
}

void WsThreadHelper::update(float /*dt*/) {
    std::unique_ptr<WsMessage> msg;
    {
        std::lock_guard<std::mutex> lock(_UIWsMessageQueueMutex);
        if (_UIWsMessageQueue.empty()) return;
        msg = std::move(_UIWsMessageQueue.front());
        _UIWsMessageQueue.pop_front();
        if (msg->what == WsMessage::MESSAGE) {
            const auto* data = static_cast<const WebSocket::Data*>(msg->obj);
            if (_queuedMessages > 0) --_queuedMessages;
            _queuedBytes -= std::min(_queuedBytes, data ? static_cast<size_t>(data->len) + 1 : 0);
        }
    }
    // The delegate may destroy the socket, and with it this helper, inside the call.
    retain();
    if (_ws) _ws->onUIThreadReceiveMessage(msg.get());
    msg.reset();
    release();
}

}  // namespace stage::network
