#pragma once

#include "stage/foundation/Ref.h"
#include "stage/network/HttpRequest.h"

#include <cstdint>
#include <map>
#include <string>

extern "C" {
#include <lua.h>
}

namespace stage::network {
class HttpClient;
class HttpResponse;
}  // namespace stage::network

namespace stage {

// The object behind a script's "st.XMLHttpRequest": one request, opened, sent once and
// answered once through the HTTP client, whose reply it keeps for the script to read.
// Main thread only.
class LuaMinXmlHttpRequest : public Ref {
public:
    // "response" forms: a byte table, or the text up to its first NUL byte; any other
    // value gives all bytes.
    enum ResponseType : int32_t { RESPONSE_ARRAY_BUFFER = 1, RESPONSE_JSON = 4 };

    LuaMinXmlHttpRequest();
    ~LuaMinXmlHttpRequest() override;

    // Stores method and URL and moves to ready state 1; POST for "post"/"POST", else GET.
    void open(const std::string& method, const std::string& url, bool async);
    // Sends the request with its body (POST only) and header lines, keeping the object
    // alive until the reply has been handled. A request that cannot be sent (already
    // sent) is answered with an error text on the next frame.
    void send(const std::string* body);

    // Joins a repeated name's values with ","; a name that is no HTTP token, or a name or
    // value holding a carriage return, a line feed or a NUL byte, is refused (false).
    bool setRequestHeader(const std::string& field, const std::string& value);

    // Received header bytes: lines end at line feeds (a carriage return stays part of its
    // line), and a last piece without one is a line too.
    void gotHeaders(const std::string& headers);
    // One received header line: "name:value" sets the entry; any other line may be a
    // status line, whose code and first reason word give the status text.
    void _gotHeader(std::string header);
    // Every received header, one "name: value\n" a line, in name order.
    std::string getAllResponseHeaders() const;
    std::map<std::string, std::string> getHttpHeader() const { return _httpHeader; }

    // The handler's text for a reply: "ok" or the error text; the event name holds at most
    // 63 bytes, cut before a UTF-8 sequence rather than inside it.
    static std::string handlerText(const std::string& text);

    const std::string& getUrl() const { return _url; }
    const std::string& getMethod() const { return _meth; }
    const std::string& getBody() const { return _data; }
    int32_t getReadyState() const { return _readyState; }
    int32_t getStatus() const { return _status; }
    const std::string& getStatusText() const { return _statusText; }
    int32_t getResponseType() const { return _responseType; }
    void setResponseType(int32_t type) { _responseType = type; }
    uint32_t getTimeout() const { return _timeout; }
    void setTimeout(uint32_t timeout) { _timeout = timeout; }
    bool getWithCredentialsValue() const { return _withCredentialsValue; }
    void setWithCredentialsValue(bool value) { _withCredentialsValue = value; }
    // Whether the object still holds its request (it has not been sent).
    bool holdsRequest() const { return _httpRequest != nullptr; }

private:
    void _setHttpRequestHeader();
    void _sendRequest();
    void handleReply(network::HttpResponse* response);
    void callHandler(const std::string& text);

    std::string _url;
    std::string _meth;
    std::string _data;  // the body of a reply with status 200
    size_t _dataSize = 0;
    int32_t _readyState = 0;
    int32_t _status = 0;
    std::string _statusText;
    int32_t _responseType = 0;
    uint32_t _timeout = 0;
    bool _isAsync = true;
    network::HttpRequest* _httpRequest = nullptr;
    bool _withCredentialsValue = true;
    std::map<std::string, std::string> _httpHeader;
    std::map<std::string, std::string> _requestHeader;
};

}  // namespace stage

// The class "st.XMLHttpRequest" (base "st.Ref"). Returns 1.
int register_xml_http_request(lua_State* L);
