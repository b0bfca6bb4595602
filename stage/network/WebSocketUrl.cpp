#include "stage/network/WebSocketUrl.h"

namespace stage::network {

WebSocketUrl WebSocketUrl::parse(const std::string& url) {
    WebSocketUrl result;
    std::string rest = url;
    if (rest.compare(0, 5, "ws://") == 0) {
        rest.erase(0, 5);
    } else if (rest.compare(0, 6, "wss://") == 0) {
        rest.erase(0, 6);
        result.secure = true;
    }

    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    result.path = slash == std::string::npos ? "/" : rest.substr(slash);

    const size_t colon = authority.find(':');
    result.host = authority.substr(0, colon);
    if (colon == std::string::npos) {
        result.port = result.secure ? 443 : 80;
        return result;
    }
    // Leading digits only, saturating instead of overflowing.
    unsigned int port = 0;
    // The check after each digit keeps port at 655359 at most, so it cannot overflow; "80x" reads
    // as 80.
    for (size_t i = colon + 1; i < authority.size(); ++i) {
        const char c = authority[i];
        if (c < '0' || c > '9') break;
        port = port * 10 + static_cast<unsigned int>(c - '0');
        if (port > 65535) {
            port = 65535;
            break;
        }
    }
    result.port = port;
    return result;
}

}  // namespace stage::network
