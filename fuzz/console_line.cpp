// Console command lines: any bytes from a client run as commands or get the console's
// replies, and uploads stay inside the writable folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "stage/foundation/AutoreleasePool.h"
#include "stage/scene/Director.h"
#include "stage/foundation/Scheduler.h"
#include "stage/platform/FileUtils.h"
#include "stage/platform/linux/FileUtilsLinux.h"
#include "stage/scene/Console.h"
#include "ScratchFolder.h"

namespace {

stage::Console* console() {
    static stage::Console* instance = [] {
        // Uploads land in the scratch folder.
        stage::FileUtilsLinux::setWritableFolder(stage::fuzz::scratchFolder());
        auto* c = new stage::Console();
        // The director's own directives (end, start, stop) steer the host program, which
        // a fuzzer has none of; the parser is what is tested here.
        c->addCommand({"director", "", [](int, const std::string&) {}});
        return c;
    }();
    return instance;
}

void drain(int fd) {
    char buffer[4096];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 32 * 1024)
        return 0;  // must fit the socket's buffer in one write
    stage::Console* c = console();
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // Two parts, the first run before the second arrives: a line cut between them waits
    // for its rest.
    const size_t first = size / 2;
    bool open = true;
    if (first > 0) {
        if (::send(fds[1], data, first, MSG_NOSIGNAL) != static_cast<ssize_t>(first)) {
            ::close(fds[0]);
            ::close(fds[1]);
            return 0;
        }
        open = c->parseCommand(fds[0]);
        drain(fds[1]);
    }
    if (open && size > first &&
        ::send(fds[1], data + first, size - first, MSG_NOSIGNAL) != static_cast<ssize_t>(size - first)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    ::shutdown(fds[1], SHUT_WR);
    // Until the console has seen the end of the input (its session of the socket is
    // then gone, so the next input starts afresh).
    for (int calls = 0; open && calls < 4096; ++calls) {
        open = c->parseCommand(fds[0]);
        drain(fds[1]);
    }
    // Posted work (reports, touches, settings) runs as on the main thread.
    stage::Director::getInstance()->getScheduler()->update(0);
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
