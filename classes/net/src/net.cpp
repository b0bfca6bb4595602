/*
 * Turns dial requests into connections and drives both from one polling pass. net_dialtcp4 fills a
 * slot in dials and records early errors there; net_connect later polls the slot, reports the
 * result and, on success, puts a new conn into conns. The same pass then pumps the connections and
 * removes closed ones. Both tables stay dense by moving the last entry into the freed place, so an
 * index holds only until the next removal. Teardown uses the same pass to deliver the final
 * failures.
 */
#include "classes/net/src/net.h"

#include "stage/foundation/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

long _default_clock() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long>(ts.tv_sec);
}

long (*g_clock)() = _default_clock;

bool _resolve(const char* host, in_addr* out) {
    if (inet_pton(AF_INET, host, out) == 1) return true;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    // Restricts the lookup to IPv4, which the cast to sockaddr_in below depends on.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0 || !res) return false;
    *out = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr;
    freeaddrinfo(res);
    return true;
}

// Order is not kept: with three dials, removing slot 0 moves slot 2 there and leaves two.
void _net_remove_dial(net_obj* net, int i) {
    if (i >= net->dial_num) return;
    --net->dial_num;
    net->dials[i] = net->dials[net->dial_num];
    std::memset(&net->dials[net->dial_num], 0, sizeof(dial));
}

// Takes slot i out of the table and reports code to its function.
void _net_finish_dial(net_obj* net, int i, conn* c, int code) {
    // Works on a copy, because the slot is reused by the removal and the callback may start a new
    // dial. The descriptor is closed only on failure; on success the conn has it.
    dial d = net->dials[i];
    _net_remove_dial(net, i);
    std::free(d.addr);
    if (code != 0 && d.fd != -1) ::close(d.fd);
    d.cb(c, code, d.ud);
}

void net_connect(net_obj* net) {
    if (net->destroying) {
        // This is the last pass: fail every dial (its own code, else -10), none skipped.
        while (net->dial_num > 0) {
            int code = net->dials[0].err ? net->dials[0].err : NET_ERR_CLOSED;
            _net_finish_dial(net, 0, nullptr, code);
        }
        return;
    }
    for (int i = 0; i < net->dial_num; ++i) {
        dial* d = &net->dials[i];
        if (d->err != 0) {
            _net_finish_dial(net, i, nullptr, d->err);
            continue;
        }
        if (!d->addr) {
            // The host was not resolved: the first attempt fails.
            d->err = EHOSTUNREACH;
            continue;
        }
        int r;
        // The same call starts the attempt and polls it: a non-blocking connect gives EINPROGRESS
        // or EALREADY while pending, then 0 or EISCONN once connected.
        do {
            r = ::connect(d->fd, reinterpret_cast<sockaddr*>(d->addr), static_cast<socklen_t>(d->addrlen));
        } while (r == -1 && errno == EINTR);
        if (r == 0 || errno == EISCONN) {
            // Checked again because several dials can be pending: with 31 connections two dials
            // are accepted, but only the first to complete finds a place.
            if (net->conn_num >= NET_MAX_CONN) {
                // No place to drive it from: refuse the completion.
                d->err = NET_ERR_REFUSED;
                continue;
            }
            conn* c = conn_create();
            if (!c) {
                d->err = NET_ERR_NOMEM;
                continue;
            }
            c->fd = d->fd;
            c->index = net->conn_num;
            net->conns[net->conn_num++] = c;
            _net_finish_dial(net, i, c, 0);
            stage::log("net_connect connect succeed conn : %p", static_cast<void*>(c));
        } else if (errno == EAGAIN || errno == EINPROGRESS || errno == EALREADY) {
            // A dial started at second 100 times out on the first pass at 115 or later, and its
            // callback hears it on a later pass.
            if (g_clock() - d->start >= NET_DIAL_TIMEOUT) d->err = NET_ERR_DIAL_TIMEOUT;
        } else {
            d->err = errno;
        }
    }
}

void net_send_recv(net_obj* net) {
    for (int i = 0; i < net->conn_num; ++i) {
        conn* c = net->conns[i];
        conn_send(c);
        conn_recv(c);
    }
}

void net_reap(net_obj* net) {
    for (int i = 0; i < net->conn_num;) {
        conn* c = net->conns[i];
        if (c->fd != -1) {
            ++i;
            continue;
        }
        // With fd at -1 these pumps send nothing; they give the queued and awaiting requests their
        // -10 before the conn is freed.
        conn_send(c);
        conn_recv(c);
        int last = net->conn_num - 1;
        // i is not advanced, so the connection moved here is examined next. The last place is
        // cleared only after the index is written, because i may itself be the last place.
        net->conns[i] = net->conns[last];
        net->conns[i]->index = i;
        net->conns[last] = nullptr;
        net->conn_num = last;
        conn_destroy(c);
    }
}

}  // namespace

void net_set_clock(long (*now)()) { g_clock = now ? now : _default_clock; }

net_obj* net_create() { return static_cast<net_obj*>(std::calloc(1, sizeof(net_obj))); }

void net_destroy(net_obj* net) {
    if (!net || net->destroying) return;
    net->destroying = 1;
    for (int i = 0; i < net->conn_num; ++i) conn_close(net->conns[i]);
    if (net->in_loop) {
        net->destroy_pending = 1;
        return;
    }
    net_loop_once(net);
    std::free(net);
}

int net_dialtcp4(net_obj* net, const char* host, unsigned short port, dial_cb cb, void* ud) {
    if (!net || !host || !cb || net->destroying) return -1;
    if (net->conn_num >= NET_MAX_CONN || net->dial_num >= NET_MAX_DIAL) return -1;
    dial* d = &net->dials[net->dial_num++];
    std::memset(d, 0, sizeof(dial));
    d->cb = cb;
    d->ud = ud;
    d->err = 0;
    d->addrlen = sizeof(sockaddr_in);
    d->fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Saved at once, since resolving the host may overwrite errno.
    int socketErr = d->fd == -1 ? errno : 0;
    in_addr address;
    if (_resolve(host, &address)) {
        d->addr = static_cast<sockaddr_in*>(std::calloc(1, sizeof(sockaddr_in)));
        if (d->addr) {
            d->addr->sin_family = AF_INET;
            d->addr->sin_port = htons(port);
            d->addr->sin_addr = address;
        }
    } else {
        stage::log("get host by name failed.");
    }
    // Taken after the lookup, so the time it blocks does not count towards the time-out.
    d->start = g_clock();
    if (d->fd != -1) {
        int on = 1;
        if (::ioctl(d->fd, FIONBIO, &on) == -1) d->err = errno;
    } else {
        d->err = socketErr;
    }
    return 0;
}

int net_loop_once(net_obj* net) {
    if (!net || net->in_loop) return -1;
    net->in_loop = 1;
    net_connect(net);
    net_send_recv(net);
    net_reap(net);
    net->in_loop = 0;
    if (net->destroy_pending) {
        // Cleared before the nested pass, which would otherwise come here too and free the net a
        // second time.
        net->destroy_pending = 0;
        int r = net_loop_once(net);
        std::free(net);
        return r;
    }
    return 0;
}
