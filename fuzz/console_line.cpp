// Console command lines: any bytes from a client run as commands or get the console's
// replies, and uploads stay inside the writable folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/ioctl.h>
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
    if (size > 0 && ::send(fds[1], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(fds[0]);
        ::close(fds[1]);
        return 0;
    }
    ::shutdown(fds[1], SHUT_WR);
    for (int commands = 0; commands < 4096; ++commands) {
        int waiting = 0;
        if (::ioctl(fds[0], FIONREAD, &waiting) != 0 || waiting <= 0)
            break;
        if (!c->parseCommand(fds[0]))
            break;
        drain(fds[1]);
    }
    // Posted work (reports, touches, settings) runs as on the main thread.
    stage::Director::getInstance()->getScheduler()->update(0);
    stage::PoolManager::getInstance()->getCurrentPool()->clear();
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
}
