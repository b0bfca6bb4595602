// The WebSocket address parser: host, port and path from arbitrary text.
#include "stage/network/WebSocketUrl.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const stage::network::WebSocketUrl parsed = stage::network::WebSocketUrl::parse(url);
    // The parts come from the text, the path always begins with "/", the port is in range.
    if (parsed.port > 65535 || parsed.path.empty() || parsed.path[0] != '/' ||
        parsed.host.size() > url.size() || parsed.path.size() > url.size() + 1 ||
        parsed.host.find('/') != std::string::npos || parsed.host.find(':') != std::string::npos) {
        std::abort();
    }
    return 0;
}
