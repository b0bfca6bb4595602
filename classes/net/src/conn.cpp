/*
 * Moves game packets between one non-blocking socket and the callbacks of its users. conn_send_req
 * and conn_send_notify only copy the message into a task and queue it; the bytes leave when
 * conn_send runs. A request written in full moves from req_q to wait_q, where conn_recv pairs it
 * with a reply, while a notify is freed once written. Tasks share one byte stream, so a task
 * written in part must be finished before another one starts. An fd of -1 means closed, and both
 * pumps then turn the remaining work into failure callbacks.
 */
#include "classes/net/src/conn.h"

#include "classes/net/src/packet.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Prefix, header and body end up in one buffer, so _conn_send needs a single offset. Without a
// prefix the block from ph_create is used as it is; with one, both parts are copied into a new
// block and the first is freed. The task owns buf. On failure the result is null and whatever was
// allocated here is freed.
task* _task_create(const conn_msg* m, conn_cb cb, void* ud) {
    if (!m || m->len < 0 || (m->len > 0 && !m->data)) return nullptr;
    void* pack = ph_create(m->data, m->len, m->proto);
    if (!pack) return nullptr;
    size_t prefixLen = m->prefix ? std::strlen(m->prefix) : 0;
    size_t packLen = static_cast<size_t>(m->len) + PH_HEADER_LEN;
    if (prefixLen > 0x7fffffff - packLen) {
        ph_destroy(pack);
        return nullptr;
    }
    unsigned char* buf = static_cast<unsigned char*>(pack);
    if (prefixLen > 0) {
        buf = static_cast<unsigned char*>(std::malloc(prefixLen + packLen));
        if (!buf) {
            ph_destroy(pack);
            return nullptr;
        }
        std::memcpy(buf, m->prefix, prefixLen);
        std::memcpy(buf + prefixLen, pack, packLen);
        ph_destroy(pack);
    }
    task* t = static_cast<task*>(std::malloc(sizeof(task)));
    if (!t) {
        std::free(buf);
        return nullptr;
    }
    t->sent = 0;
    t->prefix_len = static_cast<int>(prefixLen);
    t->cb = cb;
    t->ud = ud;
    t->buf = buf;
    return t;
}

void _task_destroy(task* t) {
    if (!t) return;
    std::free(t->buf);
    std::free(t);
}

// The length in the header does not count the prefix, so it is added here: a 3-byte prefix and a
// 5-byte body give 3 + 8 + 5 = 16.
int _task_total(const task* t) { return t->prefix_len + static_cast<int>(ph_packlen(t->buf + t->prefix_len)); }

int _task_proto(const task* t) { return ph_proto(t->buf + t->prefix_len); }

// Writes what the socket takes; 0 once all is written, else the system error number
// (EAGAIN included). MSG_NOSIGNAL: a reset peer gives EPIPE, not a signal.
int _conn_send(int fd, task* t) {
    int total = _task_total(t);
    while (t->sent < total) {
        ssize_t n = ::send(fd, t->buf + t->sent, static_cast<size_t>(total - t->sent), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // sent lives in the task, so a write cut short by EAGAIN resumes at the next unwritten
        // byte when the pump runs again.
        t->sent += static_cast<int>(n);
    }
    return 0;
}

bool _would_block(int code) { return code == EAGAIN || code == EWOULDBLOCK; }

void _conn_destroy_task_q(queue* q) {
    if (!q) return;
    while (queue_num(q) > 0) {
        _task_destroy(static_cast<task*>(queue_front(q)));
        queue_pop_front(q);
    }
    queue_destroy(q);
}

void _conn_report_notify(conn* c, int code) {
    conn_cb cb = c->notify_cb;
    void* ud = c->notify_ud;
    if (!cb) return;
    // Cleared before the call: the function hears of the failure once, and a new one registered
    // from inside the call is kept.
    c->notify_cb = nullptr;
    c->notify_ud = nullptr;
    cb(nullptr, code, ud);
}

// The connection cannot go on: close it, fail every awaiting request (oldest first) and
// tell the notify function once. Queued requests are failed with -10 when the net reaps it.
void _conn_fail(conn* c, int code) {
    // Closed first, so the callbacks below already find fd at -1. The loop ends even when they
    // queue new requests, because those go to req_q and only conn_send fills wait_q.
    conn_close(c);
    while (task* t = static_cast<task*>(queue_front(c->wait_q))) {
        queue_pop_front(c->wait_q);
        t->cb(nullptr, code, t->ud);
        _task_destroy(t);
    }
    _conn_report_notify(c, code);
}

// Returns false when the pump must stop (the socket would block).
bool _conn_send_notify_front(conn* c) {
    task* t = static_cast<task*>(queue_front(c->notify_q));
    int code = c->fd == -1 ? NET_ERR_CLOSED : _conn_send(c->fd, t);
    if (_would_block(code)) return false;
    queue_pop_front(c->notify_q);
    _task_destroy(t);
    // On a closed connection the notify is dropped and only the notify function is told;
    // _conn_fail is for a system error on a socket that is still open.
    if (code == NET_ERR_CLOSED) {
        _conn_report_notify(c, NET_ERR_CLOSED);
    } else if (code != 0) {
        _conn_fail(c, code);
    }
    return true;
}

}  // namespace

conn* conn_create() {
    conn* c = static_cast<conn*>(std::calloc(1, sizeof(conn)));
    if (!c) return nullptr;
    // calloc leaves zeros, but 0 is a valid table index and a valid descriptor, so both need -1 to
    // mean "none".
    c->index = -1;
    c->fd = -1;
    c->rb = rb_create(CONN_RING_SIZE);
    c->req_q = queue_create();
    c->wait_q = queue_create();
    c->notify_q = queue_create();
    if (!c->rb || !c->req_q || !c->wait_q || !c->notify_q) {
        rb_destroy(c->rb);
        queue_destroy(c->req_q);
        queue_destroy(c->wait_q);
        queue_destroy(c->notify_q);
        std::free(c);
        return nullptr;
    }
    return c;
}

void conn_destroy(conn* c) {
    if (!c) return;
    if (c->destroy_hook) c->destroy_hook(c, c->destroy_ud);
    rb_destroy(c->rb);
    _conn_destroy_task_q(c->req_q);
    _conn_destroy_task_q(c->wait_q);
    _conn_destroy_task_q(c->notify_q);
    std::free(c);
}

int conn_reg_notifycb(conn* c, conn_cb cb, void* ud) {
    if (!c || !cb) return -1;
    c->notify_cb = cb;
    c->notify_ud = ud;
    return 0;
}

void conn_set_destroy_hook(conn* c, conn_destroy_hook hook, void* ud) {
    if (!c) return;
    c->destroy_hook = hook;
    c->destroy_ud = ud;
}

int conn_send_req(conn* c, const conn_msg* m, conn_cb cb, void* ud) {
    if (!c || !cb) return -1;
    task* t = _task_create(m, cb, ud);
    if (!t) return -1;
    if (queue_push_back(c->req_q, t) != 0) {
        _task_destroy(t);
        return -1;
    }
    return 0;
}

int conn_send_notify(conn* c, const conn_msg* m) {
    if (!c) return -1;
    task* t = _task_create(m, nullptr, nullptr);
    if (!t) return -1;
    if (queue_push_back(c->notify_q, t) != 0) {
        _task_destroy(t);
        return -1;
    }
    return 0;
}

int conn_close(conn* c) {
    if (!c) return 0;
    if (c->fd == -1) return -1;
    int r = ::close(c->fd);
    c->fd = -1;
    return r;
}

void conn_send(conn* c) {
    // A notify written in part is finished first: anything else would cut into its bytes.
    task* n = static_cast<task*>(queue_front(c->notify_q));
    if (n && n->sent > 0 && !_conn_send_notify_front(c)) return;

    // Only what was queued when the pump began: a function that queues again at every
    // failure of a closed connection would otherwise keep this pass going for ever.
    int requests = queue_num(c->req_q);
    int notifies = queue_num(c->notify_q);
    for (; requests > 0; --requests) {
        task* t = static_cast<task*>(queue_front(c->req_q));
        int code = c->fd == -1 ? NET_ERR_CLOSED : _conn_send(c->fd, t);
        // The request stays at the front with its progress in sent. Returning at once keeps the
        // notifies below from being written into the middle of it.
        if (_would_block(code)) return;
        queue_pop_front(c->req_q);
        if (code == 0) {
            // wait_q keeps the order in which requests were written; conn_recv compares a packet
            // with its front only.
            if (queue_push_back(c->wait_q, t) != 0) {
                t->cb(nullptr, NET_ERR_NOMEM, t->ud);
                _task_destroy(t);
            }
            continue;
        }
        // code is -10 or a positive system error. Once such an error has closed the socket, the
        // other requests counted for this pump get -10 in the same loop.
        t->cb(nullptr, code, t->ud);
        _task_destroy(t);
        // A send error leaves the stream cut in the middle of a packet.
        if (code > 0) _conn_fail(c, code);
    }
    for (; notifies > 0 && queue_num(c->notify_q) > 0; --notifies) {
        if (!_conn_send_notify_front(c)) return;
    }
}

// Each turn of the outer loop delivers one packet or fails one awaiting request, then reads the
// front of wait_q again, since a callback may have changed the queues.
void conn_recv(conn* c) {
    for (;;) {
        task* t = static_cast<task*>(queue_front(c->wait_q));
        int code = 0;
        if (c->fd == -1) {
            // The first report clears the function, so later turns of the loop stay silent unless
            // a new one was registered meanwhile.
            _conn_report_notify(c, NET_ERR_CLOSED);
            code = NET_ERR_CLOSED;
        } else {
            unsigned char* packet = nullptr;
            for (;;) {
                if (rb_datasize(c->rb) >= PH_HEADER_LEN) {
                    unsigned char header[PH_HEADER_LEN];
                    // The header is only copied out, since the body may still be on its way;
                    // rb_read takes header and body together once all bytes are there.
                    rb_look(c->rb, header, PH_HEADER_LEN);
                    uint64_t packLen = ph_packlen(header);
                    // With a ring of 524288 bytes, a body of 524281 makes a packet of 524289, one
                    // byte more than could ever be gathered.
                    if (packLen > static_cast<uint64_t>(c->rb->size)) {
                        // Can never be completed: the stream is unusable.
                        _conn_fail(c, NET_ERR_RING_FULL);
                        return;
                    }
                    if (static_cast<uint64_t>(rb_datasize(c->rb)) >= packLen) {
                        packet = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(packLen)));
                        if (packet) {
                            rb_read(c->rb, packet, static_cast<int>(packLen));
                            break;
                        }
                    }
                }
                if (rb_freesize(c->rb) == 0) {
                    code = NET_ERR_RING_FULL;
                    break;
                }
                ssize_t n = ::recv(c->fd, rb_freehead(c->rb), static_cast<size_t>(rb_writeable_size(c->rb)), 0);
                if (n > 0) {
                    // recv has already put the bytes into the ring, so rb_write gets only their
                    // count.
                    rb_write(c->rb, static_cast<int>(n));
                    continue;
                }
                if (n == 0) {
                    _conn_fail(c, NET_ERR_PEER_CLOSED);
                    return;
                }
                if (errno == EINTR) continue;
                // The bytes of an unfinished packet stay in the ring, and the next pump goes on
                // from there.
                if (_would_block(errno)) return;
                _conn_fail(c, errno);
                return;
            }
            if (packet) {
                conn_pack view;
                view.len = static_cast<int>(ph_datalen(packet));
                view.proto = ph_proto(packet);
                view.data = ph_data(packet);
                // A reply is known only by its protocol number, compared with the oldest awaiting
                // request. If that request has 7, a packet with 7 answers it and one with 9 goes
                // to the notify function, even if a later request has 9. Without a notify function
                // such a packet is dropped.
                if (t && view.proto == _task_proto(t)) {
                    queue_pop_front(c->wait_q);
                    t->cb(&view, 0, t->ud);
                    _task_destroy(t);
                } else if (c->notify_cb) {
                    c->notify_cb(&view, 0, c->notify_ud);
                }
                std::free(packet);
                continue;
            }
        }
        // Fail the oldest awaiting request; the next one meets the same condition.
        if (!t) return;
        queue_pop_front(c->wait_q);
        t->cb(nullptr, code, t->ud);
        _task_destroy(t);
    }
}
