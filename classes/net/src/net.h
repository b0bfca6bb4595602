#pragma once
// The net object: up to NET_MAX_DIAL outgoing dials in progress and NET_MAX_CONN
// connections. net_loop_once is the only driver of all network work: it polls the dials,
// pumps every connection and reaps the closed ones. Main thread only; callbacks run
// inside the pass and may not re-enter it (-1).
#include "classes/net/src/conn.h"

#include <netinet/in.h>

#define NET_MAX_DIAL 32
#define NET_MAX_CONN 32
#define NET_DIAL_TIMEOUT 15

// (new connection or null, code, user data); the connection is given only with code 0.
typedef void (*dial_cb)(conn* c, int code, void* ud);

struct dial {
    int fd;               // -1 when the socket could not be created
    sockaddr_in* addr;    // null when the host could not be resolved
    int addrlen;
    dial_cb cb;
    int err;              // 0 while in progress, else the code to report at the next pass
    long start;           // whole seconds
    void* ud;
};

struct net_obj {
    dial dials[NET_MAX_DIAL];
    conn* conns[NET_MAX_CONN];
    int dial_num;
    int conn_num;
    int in_loop;
    int destroy_pending;
    int destroying;  // set by net_destroy: no new dials, pending ones fail with -10
};

net_obj* net_create();
// Closes every connection; the net is freed after one more pass (after the running pass
// and one more when called from a callback). Pending dials fail with -10.
void net_destroy(net_obj* net);
// 0 when a slot was taken (later failures go through cb), -1 when refused. Resolving a
// host name blocks.
int net_dialtcp4(net_obj* net, const char* host, unsigned short port, dial_cb cb, void* ud);
// One pass; 0, or -1 when net is null or a pass is already running on it.
int net_loop_once(net_obj* net);

// The whole-second clock the dial time-out is measured with (monotonic by default);
// tests replace it. Null restores the default.
void net_set_clock(long (*now)());
