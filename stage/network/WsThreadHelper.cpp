#include "stage/network/WsThreadHelper.h"

#include "stage/foundation/Scheduler.h"
#include "stage/network/WebSocket.h"
#include "stage/network/WebSocketConnection.h"
#include "stage/network/WsClosingWorkers.h"
#include "stage/scene/Director.h"

#include <utility>

namespace stage::network {

WsThreadHelper::WsThreadHelper(std::shared_ptr<WebSocketConnection> connection)
    : _connection(std::move(connection)) {
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
}

WsThreadHelper::~WsThreadHelper() {
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    WsClosingWorkers::forget(this);
    handOverWorker();
}

void WsThreadHelper::closeAtExit() {
    _connection->requestClose();  // one ending already goes on as it was
    handOverWorker();
}

void WsThreadHelper::handOverWorker() {
    if (!_subThreadInstance.joinable()) return;
    if (_connection->hasEnded()) {
        joinSubThread();
    } else {
        WsClosingWorkers::adopt(std::move(_subThreadInstance), _connection);
    }
}

bool WsThreadHelper::createThread(const WebSocket& ws) {
    _ws = const_cast<WebSocket*>(&ws);
    // The worker holds the connection too: it may outlive the socket while it closes.
    _subThreadInstance = std::thread([connection = _connection] { connection->run(); });
    WsClosingWorkers::started(this);
    return true;
}

void WsThreadHelper::joinSubThread() {
    if (_subThreadInstance.joinable() && _subThreadInstance.get_id() != std::this_thread::get_id()) {
        _subThreadInstance.join();
    }
}

void WsThreadHelper::update(float /*dt*/) {
    std::unique_ptr<WsMessage> msg = _connection->queues().takeUIMessage();
    if (!msg) return;
    // The delegate may destroy the socket, and with it this helper, inside the call.
    retain();
    if (_ws) _ws->onUIThreadReceiveMessage(msg.get());
    msg.reset();
    release();
}

}  // namespace stage::network
