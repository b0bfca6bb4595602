// The script request object's reply headers: arbitrary header bytes through the line
// splitter, the header and status-line rules and the all-headers text.
#include "stage/scripting/lua-bindings/manual/LuaXmlHttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string headers(reinterpret_cast<const char*>(data), size);
    auto* request = new stage::LuaMinXmlHttpRequest();
    request->gotHeaders(headers);
    const std::string all = request->getAllResponseHeaders();
    // Every byte shown comes from the input: names and values, ": " and a line feed each.
    size_t shown = 0;
    for (const auto& entry : request->getHttpHeader()) shown += entry.first.size() + entry.second.size() + 3;
    if (all.size() > shown || std::strlen(all.c_str()) != all.size()) std::abort();
    if (request->getStatusText().size() > size + 1) std::abort();
    if (stage::LuaMinXmlHttpRequest::handlerText(headers).size() > 63) std::abort();
    request->release();
    return 0;
}
