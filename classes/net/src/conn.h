#pragma once
// One connected, non-blocking TCP socket to the game server with its receive ring and
// three queues: requests waiting to be sent, requests awaiting their reply, notifies
// waiting to be sent. The net's loop runs conn_send then conn_recv once per pass; every
// callback is called synchronously from a pump, on the main thread.
//
// A connection that fails (the peer ends the stream, a receive or send error, a header
// announcing more than the ring can hold) is closed at once: every awaiting request is
// failed with the code and the notify function hears it once; the net reaps it at its
// next pass.
#include "classes/net/src/queue.h"
#include "classes/net/src/ringbuf.h"

#define NET_ERR_REFUSED (-1)
#define NET_ERR_CLOSED (-10)
#define NET_ERR_NOMEM (-11)
#define NET_ERR_RING_FULL (-12)
#define NET_ERR_DIAL_TIMEOUT (-13)
#define NET_ERR_PEER_CLOSED (-14)

#define CONN_RING_SIZE 0x80000

// A received packet, valid only during the callback.
struct conn_pack {
    int len;
    int proto;
    const void* data;
};

// What a caller hands over to send; copied at once.
struct conn_msg {
    int len;
    int proto;
    const void* data;
    const char* prefix;  // NUL-terminated, or null
};

// (view or null, code, user data); the view is given only with code 0.
typedef void (*conn_cb)(conn_pack* pack, int code, void* ud);

struct task {
    int sent;
    int prefix_len;
    conn_cb cb;  // null for a notify
    void* ud;
    unsigned char* buf;  // prefix then packet
};

struct conn;
// Called once when the connection is destroyed, so that whoever holds its address can
// forget it (the script handles do).
typedef void (*conn_destroy_hook)(conn* c, void* ud);

struct conn {
    int index;  // place in the net's table, -1 until added
    int fd;     // -1 before a socket is assigned and after close
    ringbuf* rb;
    queue* req_q;
    queue* wait_q;
    queue* notify_q;
    conn_cb notify_cb;
    void* notify_ud;
    conn_destroy_hook destroy_hook;
    void* destroy_ud;
};

conn* conn_create();
// Frees the ring, every queued task (their functions are not called) and the
// connection; calls the destroy hook first. Does not close the socket.
void conn_destroy(conn* c);
int conn_reg_notifycb(conn* c, conn_cb cb, void* ud);
void conn_set_destroy_hook(conn* c, conn_destroy_hook hook, void* ud);
// 0, or -1 when cb is null, the message is malformed or an allocation fails.
int conn_send_req(conn* c, const conn_msg* m, conn_cb cb, void* ud);
int conn_send_notify(conn* c, const conn_msg* m);
// Result of the system close; -1 when already closed; 0 when c is null.
int conn_close(conn* c);
// The send pump: only what was queued when it began; what its functions queue waits for
// the next pump.
void conn_send(conn* c);
void conn_recv(conn* c);
