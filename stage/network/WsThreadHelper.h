#pragma once

#include "stage/foundation/Ref.h"
#include "stage/network/WsMessageQueues.h"

#include <memory>
#include <thread>

namespace stage::network {

class WebSocket;
class WebSocketConnection;

// The worker thread of one socket, running its connection, and the per-frame update that
// hands the socket at most one event from the connection's queue.
class WsThreadHelper : public Ref {
public:
    explicit WsThreadHelper(std::shared_ptr<WebSocketConnection> connection);
    // Unschedules itself and hands the worker on (handOverWorker). Events still queued are
    // dropped.
    ~WsThreadHelper() override;

    bool createThread(const WebSocket& ws);
    void joinSubThread();
    // The program is done with the connection (closed, or the socket goes): a worker still
    // closing it goes on without the socket (WsClosingWorkers), one that has ended is
    // joined. The helper keeps no thread afterwards.
    void handOverWorker();
    // The program exits with the socket still here: its connection closes as a socket's
    // that goes, and the worker is handed over.
    void closeAtExit();

    void update(float dt);

private:
    std::shared_ptr<WebSocketConnection> _connection;
    std::thread _subThreadInstance;
    WebSocket* _ws = nullptr;
};

}  // namespace stage::network
