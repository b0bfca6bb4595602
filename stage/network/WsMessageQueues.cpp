/*
 * Hands messages between two threads as list entries that own them, and tallies the received
 * messages and their bytes so that the worker can tell when to hold back. Queueing raises the
 * tally, and taking or dropping lowers it, under the same mutex as the list, so the two change
 * together. Events sent through sendMessageToUIThread are not held to the limits.
 */
#include "stage/network/WsMessageQueues.h"

#include "stage/network/WebSocket.h"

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

void WsMessageQueues::sendMessageToUIThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_UIThreadMutex);
    _UIThread.emplace_back(msg);
}

std::unique_ptr<WsMessage> WsMessageQueues::takeUIMessage() {
    std::lock_guard<std::mutex> lock(_UIThreadMutex);
    if (_UIThread.empty()) return nullptr;
    std::unique_ptr<WsMessage> msg = std::move(_UIThread.front());
    _UIThread.pop_front();
    if (msg->what == WsMessage::MESSAGE) {
        const auto* data = static_cast<const WebSocket::Data*>(msg->obj);
        if (_queuedMessages > 0) --_queuedMessages;
        // Gives back the length plus one, so a 9 byte message frees 10. The min keeps the unsigned
        // total from wrapping below zero.
        _queuedBytes -= std::min(_queuedBytes, data ? static_cast<size_t>(data->len) + 1 : 0);
    }
    return msg;
}

size_t WsMessageQueues::roomForReceived(size_t maxMessages, size_t maxBytes) {
    std::lock_guard<std::mutex> lock(_UIThreadMutex);
    return _queuedMessages < maxMessages && _queuedBytes < maxBytes ? maxBytes - _queuedBytes : 0;
}

bool WsMessageQueues::queueReceivedMessage(WsMessage* msg, size_t bytes, size_t maxMessages, size_t maxBytes) {
    std::lock_guard<std::mutex> lock(_UIThreadMutex);
    // bytes is compared with maxBytes first, so the subtraction cannot wrap. With maxBytes 100 and
    // 70 waiting, 30 more fit and 31 are refused.
    if (_queuedMessages >= maxMessages || bytes > maxBytes || _queuedBytes > maxBytes - bytes) return false;
    _UIThread.emplace_back(msg);
    ++_queuedMessages;
    _queuedBytes += bytes;
    return true;
}

size_t WsMessageQueues::dropReceivedMessages() {
    std::list<std::unique_ptr<WsMessage>> dropped;
    {
        std::lock_guard<std::mutex> lock(_UIThreadMutex);
        for (auto it = _UIThread.begin(); it != _UIThread.end();) {
            // splice moves the node into the other list, so the next position must be taken before
            // it.
            auto next = std::next(it);
            if ((*it)->what == WsMessage::MESSAGE) dropped.splice(dropped.end(), _UIThread, it);
            it = next;
        }
        _queuedMessages = 0;
        _queuedBytes = 0;
    }
    return dropped.size();  // freed here, outside the lock
}

void WsMessageQueues::sendMessageToSubThread(WsMessage* msg) {
    std::lock_guard<std::mutex> lock(_subThreadMutex);
    _subThread.emplace_back(msg);
}

bool WsMessageQueues::hasSubThreadMessages() {
    std::lock_guard<std::mutex> lock(_subThreadMutex);
    return !_subThread.empty();
}

}  // namespace stage::network
