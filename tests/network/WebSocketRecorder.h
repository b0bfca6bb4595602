#pragma once
// A delegate that records what a socket reports, and a main loop that drives the
// director's scheduler frame by frame until what the test waits for has happened.
#include "stage/foundation/Scheduler.h"
#include "stage/network/WebSocket.h"
#include "stage/scene/Director.h"
#include "support/Patience.h"
#include "support/TestPaths.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace stage::test {

// The full path of a peer script in tests/peers.
inline std::string peerScript(const char* name) {
    return std::string(peersDir()) + "/" + name;
}

struct WebSocketEvent {
    std::string kind;  // "open", "message", "error", "close"
    int frame = 0;     // the scheduler frame that delivered it
    int state = -1;    // the socket's state during the call
    std::string bytes;
    bool binary = false;
    bool terminated = false;  // a zero byte after the message's bytes
};

class WebSocketRecorder : public stage::network::WebSocket::Delegate {
public:
    void onOpen(stage::network::WebSocket* ws) override { add("open", ws); }
    void onMessage(stage::network::WebSocket* ws, const stage::network::WebSocket::Data& data) override {
        WebSocketEvent e;
        e.kind = "message";
        e.frame = frame;
        e.state = ws->getReadyState();
        e.bytes.assign(data.bytes, static_cast<size_t>(data.len));
        e.binary = data.isBinary;
        e.terminated = !data.isBinary && data.bytes[data.len] == '\0';
        events.push_back(e);
    }
    void onClose(stage::network::WebSocket* ws) override { add("close", ws); }
    void onError(stage::network::WebSocket* ws, const stage::network::WebSocket::ErrorCode& code) override {
        add("error", ws);
        errorCode = code;
        if (closeOnError) ws->close();
    }

    int count(const std::string& kind) const {
        int n = 0;
        for (const auto& e : events) n += e.kind == kind;
        return n;
    }
    std::vector<WebSocketEvent> messages() const {
        std::vector<WebSocketEvent> out;
        for (const auto& e : events)
            if (e.kind == "message") out.push_back(e);
        return out;
    }
    // The socket's state during the first call of that kind; -1 when none came.
    int stateAt(const std::string& kind) const {
        for (const auto& e : events)
            if (e.kind == kind) return e.state;
        return -1;
    }
    std::string kinds() const {
        std::string s;
        for (const auto& e : events) s += (s.empty() ? "" : " ") + e.kind;
        return s;
    }

    // Runs scheduler frames (about one a millisecond) until `done` holds; false only after
    // a hang (kPatience).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            pumpFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void pumpFrame() {
        ++frame;
        stage::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
    }
    // Runs `count` frames back to back, for checks that nothing more arrives once the
    // socket's worker has ended (onClose, close() or the socket's end): whatever it queued
    // is waiting by then, and a frame hands on one event, so the next frame would show it.
    void pumpFrames(int count) {
        for (int i = 0; i < count; ++i) pumpFrame();
    }

    std::vector<WebSocketEvent> events;
    int frame = 0;
    int errorCode = 0;
    bool closeOnError = false;

private:
    void add(const char* kind, stage::network::WebSocket* ws) {
        WebSocketEvent e;
        e.kind = kind;
        e.frame = frame;
        e.state = ws->getReadyState();
        events.push_back(e);
    }
};

}  // namespace stage::test
