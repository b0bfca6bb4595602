// Feeds arbitrary bytes, as the game server's stream, to a connection's receive pump
// with requests awaiting and a notify function set, then ends the stream.
#include "classes/net/src/conn.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void touch(conn_pack* p, int code, void*) {
    if (!p) return;
    volatile unsigned char sink = 0;
    const unsigned char* d = static_cast<const unsigned char*>(p->data);
    for (int i = 0; i < p->len; ++i) sink ^= d[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100000) return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, sv) != 0) return 0;
    int big = 1 << 20;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    conn* c = conn_create();
    c->fd = sv[0];
    conn_reg_notifycb(c, touch, nullptr);
    // Requests whose numbers the input's first bytes may match.
    for (int proto : {0, 1, 0x01010101}) {
        conn_msg m{0, proto, nullptr, nullptr};
        conn_send_req(c, &m, touch, nullptr);
    }
    conn_send(c);
    // Write in pieces so that packets split across receives.
    size_t off = 0, step = 1;
    while (off < size) {
        size_t n = size - off < step ? size - off : step;
        ssize_t w = ::send(sv[1], data + off, n, MSG_NOSIGNAL);
        if (w <= 0) break;
        off += static_cast<size_t>(w);
        step = step * 3 + 1;
        conn_recv(c);
    }
    ::close(sv[1]);
    for (int i = 0; i < 4 && c->fd != -1; ++i) conn_recv(c);
    conn_close(c);
    conn_send(c);
    conn_recv(c);
    conn_destroy(c);
    return 0;
}
