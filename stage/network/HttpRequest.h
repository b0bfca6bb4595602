#pragma once

#include "stage/foundation/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace stage::network {

class HttpClient;
class HttpResponse;

using SEL_HttpResponse = void (stage::Ref::*)(HttpClient*, HttpResponse*);

// What to send and whom to tell. Main thread only, except that the client's worker reads
// it while it is queued (the caller must not change it between send and callback).
class HttpRequest : public stage::Ref {
public:
    enum class Type { GET, POST, PUT, DELETE, UNKNOWN };
    using Callback = std::function<void(HttpClient*, HttpResponse*)>;

    HttpRequest() = default;
    ~HttpRequest() override {
        if (_target) _target->release();
    }

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const char* url) { _url = url ? url : ""; }
    const char* getUrl() const { return _url.c_str(); }

    void setRequestData(const char* buffer, size_t len) {
        _requestData.assign(buffer, buffer ? buffer + len : buffer);
    }
    char* getRequestData() { return _requestData.empty() ? nullptr : _requestData.data(); }
    ssize_t getRequestDataSize() const { return static_cast<ssize_t>(_requestData.size()); }

    void setTag(const char* tag) { _tag = tag ? tag : ""; }
    const char* getTag() const { return _tag.c_str(); }

    // The target is retained until the request goes.
    void setResponseCallback(stage::Ref* target, SEL_HttpResponse selector) {
        if (target) target->retain();
        if (_target) _target->release();
        _target = target;
        _selector = selector;
    }
    void setResponseCallback(const Callback& callback) { _callback = callback; }
    stage::Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const Callback& getCallback() const { return _callback; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

    // Complete header lines ("Name: value"), sent in this order.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    stage::Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    Callback _callback;
    void* _userData = nullptr;
    std::vector<std::string> _headers;
};

}  // namespace stage::network
