#pragma once

#include "stage/network/HttpRequest.h"

#include <string>
#include <vector>

namespace stage::network {

// What came back for one request. Holds a reference on its request while it lives.
class HttpResponse : public stage::Ref {
public:
    explicit HttpResponse(HttpRequest* request) : _request(request) {
        if (_request) _request->retain();
    }
    // Takes over a reference the caller already holds on the request.
    struct AdoptRequest {};
    HttpResponse(HttpRequest* request, AdoptRequest) : _request(request) {}
    ~HttpResponse() override {
        if (_request) _request->release();
    }

    HttpRequest* getHttpRequest() const { return _request; }
    // True only when the transfer ran and the status was 2xx.
    bool isSucceed() const { return _succeed; }
    std::vector<char>* getResponseData() { return &_responseData; }
    // The raw header bytes, status line included.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    // -1 when no status was obtained.
    long getResponseCode() const { return _responseCode; }
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }

    void setSucceed(bool succeed) { _succeed = succeed; }
    void setResponseCode(long code) { _responseCode = code; }
    void setErrorBuffer(const char* text) {
        _errorBuffer.clear();
        if (text) _errorBuffer.assign(text);
    }

private:
    HttpRequest* _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    long _responseCode = -1;
    std::string _errorBuffer;
};

}  // namespace stage::network
