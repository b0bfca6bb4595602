/*
 * Gives scripts an HTTP request object and the tolua functions that expose it as a class. A script
 * opens the request, adds headers and sends it; sending hands the network request to the shared
 * HTTP client and takes an extra reference on the object. The reply comes back through a callback
 * that first stores headers, status and body, then fires the handler the script registered with
 * ScriptHandlerMgr, and last drops that reference. The handler receives only a short text, so
 * scripts read the results through the property getters. The network request is given away on
 * sending, so an object can be sent only once.
 */
#include "stage/scripting/lua-bindings/manual/LuaXmlHttpRequest.h"

#include "stage/foundation/Log.h"
#include "stage/foundation/Scheduler.h"
#include "stage/foundation/ScriptEngine.h"
#include "stage/network/HttpClient.h"
#include "stage/network/HttpResponse.h"
#include "stage/scene/Director.h"
#include "stage/scripting/lua-bindings/manual/LuaBindingConventions.h"
#include "stage/scripting/lua-bindings/manual/ScriptHandlerMgr.h"

#include <cstring>
#include <typeinfo>
#include <vector>

namespace stage {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Longest event name a common script event carries (its field holds a NUL after it).
constexpr size_t kEventNameLimit = sizeof(CommonScriptData::eventName) - 1;

// HTTP's token characters: what a header name may be made of.
bool isTokenChar(unsigned char c) {
    // Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 'a' (0x61), while '@' becomes
    // '`' and '[' becomes '{', both just outside the range.
    if (c >= '0' && c <= '9') return true;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    // strchr also finds the terminating NUL of its string, so a NUL byte has to be ruled out first
    // or it would count as a token character.
    return c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isHeaderName(const std::string& name) {
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (!isTokenChar(c)) return false;
    return true;
}

// Values may hold anything that cannot end the line or the request.
bool isHeaderValue(const std::string& value) { return value.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// strlen stops at the first NUL, so the five bytes "ab\0cd" give "ab"; text without a NUL comes
// back whole.
std::string upToNul(const std::string& text) { return text.substr(0, std::strlen(text.c_str())); }

}  // namespace

// The object holds its own reference to the request from here until _sendRequest passes it on.
LuaMinXmlHttpRequest::LuaMinXmlHttpRequest() : _httpRequest(new network::HttpRequest()) {}

LuaMinXmlHttpRequest::~LuaMinXmlHttpRequest() {
    if (_httpRequest) _httpRequest->release();  // never sent
}

void LuaMinXmlHttpRequest::open(const std::string& method, const std::string& url, bool async) {
    _url = url;
    _meth = method;
    _readyState = 1;
    _isAsync = async;
    static const char kJson[] = ".json";
    const size_t suffix = sizeof(kJson) - 1;
    // The test is case-sensitive and looks only at the end of the URL: "a.json" matches,
    // "a.json?x=1" does not. A match replaces a response type the script set earlier; without a
    // match that type stays.
    if (_url.size() > suffix && _url.compare(_url.size() - suffix, suffix, kJson) == 0) _responseType = RESPONSE_JSON;
    // After a send there is no request left to fill, so opening again changes only the object's
    // own fields and the next send still ends in the error text.
    if (_httpRequest) {
        // Only these two spellings select POST; "Post" goes out as GET.
        const bool post = _meth == "post" || _meth == "POST";
        _httpRequest->setRequestType(post ? network::HttpRequest::Type::POST : network::HttpRequest::Type::GET);
        _httpRequest->setUrl(_url.c_str());  // up to the first NUL byte
    }
    _readyState = 1;
}

void LuaMinXmlHttpRequest::send(const std::string* body) {
    if (!_httpRequest) {
        // Already sent: the script still hears once, and not of a success.
        retain();
        // The handler is called from the scheduler rather than from inside send, so the script is
        // not re-entered during its own call. The lambda holds a bare pointer, which the retain
        // above keeps valid until the matching release.
        Director::getInstance()->getScheduler()->performFunctionInMainThread([this] {
            callHandler("request already sent");
            release();
        });
        return;
    }
    // A null or empty body, or a method other than POST, leaves the request without data.
    if (body && !body->empty() && (_meth == "post" || _meth == "POST"))
        _httpRequest->setRequestData(body->data(), body->size());
    // Headers must be copied into the request before it is sent, because _sendRequest clears the
    // pointer they are written through.
    _setHttpRequestHeader();
    _sendRequest();
}

bool LuaMinXmlHttpRequest::setRequestHeader(const std::string& field, const std::string& value) {
    // Both parts are checked before the map is touched, so a refused header leaves earlier ones as
    // they were. An empty value passes; an empty name does not.
    if (!isHeaderName(field) || !isHeaderValue(value)) return false;
    auto found = _requestHeader.find(field);
    if (found != _requestHeader.end()) {
        // Setting "Accept" to "a" and then to "b" sends "a,b". The map compares names byte by
        // byte, so "accept" would be a separate entry.
        found->second += "," + value;
    } else {
        _requestHeader[field] = value;
    }
    return true;
}

void LuaMinXmlHttpRequest::_setHttpRequestHeader() {
    std::vector<std::string> lines;
    // Lines come out in the map's name order, each as "name: value", whatever order the script set
    // them in.
    for (const auto& entry : _requestHeader) lines.push_back(entry.first + ": " + entry.second);
    if (!lines.empty()) _httpRequest->setHeaders(lines);
}

void LuaMinXmlHttpRequest::_sendRequest() {
    // The callback captures a bare this, so the object has to outlive the reply; the reference
    // taken at the end of this method sees to that, and handleReply gives it back.
    _httpRequest->setResponseCallback(
        [this](network::HttpClient*, network::HttpResponse* response) { handleReply(response); });
    network::HttpClient::getInstance()->send(_httpRequest);
    _httpRequest->release();  // the client's now
    // The null pointer marks the object as sent: send then takes its error branch and the
    // destructor has nothing to release.
    _httpRequest = nullptr;
    retain();  // until the reply has been handled
}

void LuaMinXmlHttpRequest::handleReply(network::HttpResponse* response) {
    std::string text;
    if (response->isSucceed()) {
        text = "ok";
        const std::vector<char>& headerBytes = *response->getResponseHeader();
        // Headers are parsed for any reply that arrived, whatever its code, so the status text is
        // available for a 404 too.
        gotHeaders(std::string(headerBytes.begin(), headerBytes.end()));
        if (response->getResponseCode() == 200) {
            _readyState = 4;
            _status = 200;
            const std::vector<char>& body = *response->getResponseData();
            _data.append(body.begin(), body.end());
            _dataSize = _data.size();
        } else {
            // For any other code the number survives only in the status text. The handler still
            // hears "ok", while the body is not stored and the ready state does not move.
            _status = 0;
        }
    } else {
        text = response->getErrorBuffer();
    }
    // Called after the fields are filled, so the handler can read status, headers and body from
    // the object at once.
    callHandler(text);
    // This may be the last reference and destroy the object, so no member may be used after it.
    release();  // send's
}

void LuaMinXmlHttpRequest::callHandler(const std::string& text) {
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(this, HandlerType::XML_HTTP_REQUEST_READY_STATE);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // With no handler registered, or no script engine running, the reply is kept in the object and
    // nobody is told.
    if (!handler || !engine) return;
    CommonScriptData data(handler, handlerText(text).c_str());
    ScriptEvent event(kCommonEvent, &data);
    engine->sendEvent(&event);
}

std::string LuaMinXmlHttpRequest::handlerText(const std::string& text) {
    std::string cut = upToNul(text);
    if (cut.size() <= kEventNameLimit) return cut;
    // The byte at this index is the first one to be dropped. While it is a UTF-8 continuation byte
    // (10xxxxxx) the cut moves back to the start of that character: with 62 ASCII bytes followed
    // by a three-byte character, it goes from 63 to 62 and the character is dropped whole.
    size_t length = kEventNameLimit;
    while (length > 0 && (static_cast<unsigned char>(cut[length]) & 0xC0) == 0x80) --length;
    cut.resize(length);
    return cut;
}

void LuaMinXmlHttpRequest::gotHeaders(const std::string& headers) {
    size_t start = 0;
    // "A: 1\r\nB: 2" yields "A: 1\r" and "B: 2". Text that ends in a line feed yields no extra
    // empty line, since start then equals the size.
    while (start < headers.size()) {
        const size_t end = headers.find('\n', start);
        if (end == std::string::npos) {
            _gotHeader(headers.substr(start));  // a last piece without its line feed
            break;
        }
        _gotHeader(headers.substr(start, end - start));
        start = end + 1;
    }
}

void LuaMinXmlHttpRequest::_gotHeader(std::string header) {
    const size_t colon = header.find(':');
    if (colon != std::string::npos) {
        // Only the first colon splits: "Date: 10:20\r" is stored under "Date" as " 10:20\r", with
        // the leading blank and the carriage return kept. A repeated name overwrites the earlier
        // value.
        _httpHeader[header.substr(0, colon)] = header.substr(colon + 1);
        return;
    }
    // A status line (or the blank line after a block): blanks alone separate tokens.
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < header.size()) {
        const size_t blank = header.find(' ', start);
        const size_t end = blank == std::string::npos ? header.size() : blank;
        // Two blanks in a row make an empty piece, which is skipped rather than stored as a token.
        if (end > start) tokens.push_back(header.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].find("HTTP") == std::string::npos) continue;
        const std::string code = i + 1 < tokens.size() ? tokens[i + 1] : "";
        const std::string reason = i + 2 < tokens.size() ? tokens[i + 2] : "";
        // "HTTP/1.1 404 Not Found" gives "404 Not", and a line with no reason gives the code and a
        // blank. When several status lines arrive, the last one stays.
        _statusText = code + " " + reason;
        i += 2;
    }
}

std::string LuaMinXmlHttpRequest::getAllResponseHeaders() const {
    std::string all;
    for (const auto& entry : _httpHeader) all += entry.first + ": " + entry.second + "\n";
    // A NUL byte inside any header ends the whole listing there.
    return upToNul(all);
}

}  // namespace stage

namespace {

using stage::LuaMinXmlHttpRequest;

// Registration, the constructor's check and the type check in toRequest share this name, so they
// have to change together.
constexpr const char* kRequestType = "st.XMLHttpRequest";

// Argument 1 as the request object, or null when it is none (nil, a foreign userdata,
// an object already gone).
LuaMinXmlHttpRequest* toRequest(lua_State* L) {
    tolua_Error err;
    // tolua_tousertype does not check the type itself, so the cast below depends on this test
    // coming first.
    if (!luaval_is_usertype(L, 1, kRequestType, 0, &err)) return nullptr;
    return static_cast<LuaMinXmlHttpRequest*>(tolua_tousertype(L, 1, nullptr));
}

// A text argument: all bytes of a string or number, "" for anything else.
std::string bytesArgument(lua_State* L, int lo) {
    std::string text;
    if (lua_isnil(L, lo) || !luaval_to_std_string(L, lo, &text)) text.clear();
    return text;
}

// The same read as a C string: up to the first NUL byte.
std::string textArgument(lua_State* L, int lo) { return bytesArgument(L, lo).c_str(); }

// Passing the length keeps NUL bytes, which lua_pushstring would cut at.
void pushBytes(lua_State* L, const std::string& bytes) { lua_pushlstring(L, bytes.data(), bytes.size()); }

// ---- properties: getters see the object; setters act with exactly the object and a value ----

int getResponseType(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    // Returning no results makes the property read as nil in the script.
    if (!self) return 0;
    lua_pushinteger(L, self->getResponseType());
    return 1;
}

int setResponseType(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self || lua_gettop(L) != 2) return 0;
    int type = 0;
    luaval_to_int32(L, 2, &type);  // truncated; not a number stores 0
    // Any integer is stored; getResponse singles out 1 and 4 and treats the rest alike.
    self->setResponseType(type);
    return 0;
}

int getWithCredentials(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    lua_pushboolean(L, self->getWithCredentialsValue());
    return 1;
}

int setWithCredentials(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (self && lua_gettop(L) == 2) self->setWithCredentialsValue(lua_toboolean(L, 2) != 0);
    return 0;
}

int getTimeout(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    // A Lua number holds each unsigned 32-bit value exactly, while lua_Integer may be a signed
    // 32-bit type.
    lua_pushnumber(L, self->getTimeout());
    return 1;
}

int setTimeout(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self || lua_gettop(L) != 2) return 0;
    unsigned int timeout = 0;
    luaval_to_uint32(L, 2, &timeout);  // negative values give 0
    self->setTimeout(timeout);
    return 0;
}

int getReadyState(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    // The value is 0 until open, 1 from then on, and 4 once a reply with status 200 has been
    // stored.
    lua_pushinteger(L, self->getReadyState());
    return 1;
}

int getStatus(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    lua_pushinteger(L, self->getStatus());
    return 1;
}

int getStatusText(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    pushBytes(L, self->getStatusText());
    return 1;
}

int getResponseText(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    // Cut at the first NUL byte whatever the response type; response is the property that follows
    // the type.
    lua_pushstring(L, self->getBody().c_str());
    return 1;
}

int getResponse(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    const std::string& body = self->getBody();
    // For the four body bytes "ab\0c", type 1 gives a table of four bytes, type 4 gives "ab", and
    // any other type gives a string of all four.
    switch (self->getResponseType()) {
    case LuaMinXmlHttpRequest::RESPONSE_ARRAY_BUFFER:
        bytes_to_luaval(L, reinterpret_cast<const unsigned char*>(body.data()), body.size());
        break;
    case LuaMinXmlHttpRequest::RESPONSE_JSON:
        lua_pushstring(L, body.c_str());
        break;
    default:
        pushBytes(L, body);
        break;
    }
    return 1;
}

// ---- methods: a call with another argument count does nothing ----

int lua_stage_XMLHttpRequest_constructor(lua_State* L) {
    // The class table itself is the single expected argument, as in a call written with a colon
    // and nothing in the parentheses.
    if (lua_gettop(L) != 1 || !stage::luaIsClassTable(L, kRequestType)) return 0;
    return stage::luaConstruct<LuaMinXmlHttpRequest>(L, kRequestType);
}

int lua_stage_XMLHttpRequest_open(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    // The object takes stack slot 1 and is not counted, so the third argument, async, sits in slot
    // 4. It defaults to true when left out.
    const int argc = lua_gettop(L) - 1;
    if (!self || argc < 2) return 0;
    const bool async = argc >= 3 ? lua_toboolean(L, 4) != 0 : true;
    self->open(textArgument(L, 2), textArgument(L, 3), async);
    return 0;
}

int lua_stage_XMLHttpRequest_send(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self) return 0;
    // Exactly one argument is taken as the body; none, or more than one, sends without a body. A
    // nil arrives as an empty string, which send also treats as no body.
    if (lua_gettop(L) - 1 == 1) {
        const std::string body = bytesArgument(L, 2);
        self->send(&body);
    } else {
        self->send(nullptr);
    }
    return 0;
}

int lua_stage_XMLHttpRequest_abort(lua_State*) { return 0; }

int lua_stage_XMLHttpRequest_setRequestHeader(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (self && lua_gettop(L) - 1 == 2) {
        const std::string field = bytesArgument(L, 2);
        const std::string value = bytesArgument(L, 3);
        // A refusal is only logged: the script gets no error and the request can still be sent
        // without that header.
        if (!self->setRequestHeader(field, value))
            stage::log("XMLHttpRequest: refused the header \"%s\" (a name must be a token; no line breaks or NUL bytes)",
                       field.c_str());
    }
    return 0;
}

int lua_stage_XMLHttpRequest_getAllResponseHeaders(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self || lua_gettop(L) - 1 != 0) return 0;
    pushBytes(L, self->getAllResponseHeaders());
    return 1;
}

int lua_stage_XMLHttpRequest_getResponseHeader(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self || lua_gettop(L) - 1 != 1) return 0;
    // getHttpHeader returns a copy, so it is kept in a local that the iterator below can point
    // into. The lookup is case-sensitive: "content-type" does not find "Content-Type".
    const auto headers = self->getHttpHeader();
    auto found = headers.find(textArgument(L, 2));
    if (found == headers.end()) return 0;
    pushBytes(L, found->second);
    return 1;
}

int lua_stage_XMLHttpRequest_registerScriptHandler(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self || lua_gettop(L) - 1 != 1) return 0;
    const int handler = toluafix_ref_function(L, 2, 0);
    // The handler is filed under the object and this type, the same pair callHandler looks up, so
    // both places must use the same type.
    stage::ScriptHandlerMgr::getInstance()->addObjectHandler(
        self, handler, stage::ScriptHandlerMgr::HandlerType::XML_HTTP_REQUEST_READY_STATE);
    return 0;
}

int lua_stage_XMLHttpRequest_unregisterScriptHandler(lua_State* L) {
    LuaMinXmlHttpRequest* self = toRequest(L);
    if (!self || lua_gettop(L) - 1 != 0) return 0;
    stage::ScriptHandlerMgr::getInstance()->removeObjectHandler(
        self, stage::ScriptHandlerMgr::HandlerType::XML_HTTP_REQUEST_READY_STATE);
    return 0;
}

// The figure belongs to the HTTP client as a whole, not to one request, so the object argument is
// not even read.
int lua_stage_XMLHttpRequest_getDownloadProgress(lua_State* L) {
    lua_pushnumber(L, stage::network::HttpClient::getDownloadProgress());
    return 1;
}

int lua_stage_XMLHttpRequest_getUploadProgress(lua_State* L) {
    lua_pushnumber(L, stage::network::HttpClient::getUploadProgress());
    return 1;
}

// Only a userdata handed to the script's ownership reaches this; the object is reference
// counted, so the script's share is given back rather than the object deleted under
// other holders.
int lua_collect_xml_http_request(lua_State* L) {
    if (auto* self = static_cast<LuaMinXmlHttpRequest*>(tolua_tousertype(L, 1, nullptr))) self->release();
    return 0;
}

int registerXmlHttpRequestClass(lua_State* L) {
    tolua_usertype(L, kRequestType);
    tolua_cclass(L, "XMLHttpRequest", kRequestType, "st.Ref", lua_collect_xml_http_request);
    // Everything up to tolua_endmodule lands in the class table, so the begin and end calls must
    // stay paired. A null setter marks a property as read-only.
    tolua_beginmodule(L, "XMLHttpRequest");
    tolua_variable(L, "responseType", getResponseType, setResponseType);
    tolua_variable(L, "withCredentials", getWithCredentials, setWithCredentials);
    tolua_variable(L, "timeout", getTimeout, setTimeout);
    tolua_variable(L, "readyState", getReadyState, nullptr);
    tolua_variable(L, "status", getStatus, nullptr);
    tolua_variable(L, "statusText", getStatusText, nullptr);
    tolua_variable(L, "responseText", getResponseText, nullptr);
    tolua_variable(L, "response", getResponse, nullptr);
    tolua_function(L, "new", lua_stage_XMLHttpRequest_constructor);
    tolua_function(L, "open", lua_stage_XMLHttpRequest_open);
    tolua_function(L, "send", lua_stage_XMLHttpRequest_send);
    tolua_function(L, "abort", lua_stage_XMLHttpRequest_abort);
    tolua_function(L, "setRequestHeader", lua_stage_XMLHttpRequest_setRequestHeader);
    tolua_function(L, "getAllResponseHeaders", lua_stage_XMLHttpRequest_getAllResponseHeaders);
    tolua_function(L, "getResponseHeader", lua_stage_XMLHttpRequest_getResponseHeader);
    tolua_function(L, "registerScriptHandler", lua_stage_XMLHttpRequest_registerScriptHandler);
    tolua_function(L, "unregisterScriptHandler", lua_stage_XMLHttpRequest_unregisterScriptHandler);
    tolua_function(L, "getDownloadProgress", lua_stage_XMLHttpRequest_getDownloadProgress);
    tolua_function(L, "getUploadProgress", lua_stage_XMLHttpRequest_getUploadProgress);
    tolua_endmodule(L);
    // These two tables tie the C++ type and the short class name to the script type name, so
    // native objects can be given the right script type.
    g_luaType[typeid(LuaMinXmlHttpRequest).name()] = kRequestType;
    g_typeCast["XMLHttpRequest"] = kRequestType;
    return 1;
}

}  // namespace

int register_xml_http_request(lua_State* L) { return stage::luaRegisterModule(L, "st", {registerXmlHttpRequestClass}); }
