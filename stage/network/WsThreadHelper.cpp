#include "stage/network/WsThreadHelper.h"

#include "stage/foundation/Scheduler.h"
#include "stage/network/WebSocket.h"
#include "stage/scene/Director.h"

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
    }
    // The delegate may destroy the socket, and with it this helper, inside the call.
    retain();
    if (_ws) _ws->onUIThreadReceiveMessage(msg.get());
    msg.reset();
    release();
}

}  // namespace stage::network
