#pragma once
#include "platform/http_client.h"

#include <stop_token>

namespace platform::http {

// The libcurl backend. Stateless between calls: every call opens its own connection.
class CurlHttpClient final : public HttpClient {
public:
    CurlHttpClient();
    Response send(const Request& request, std::stop_token stop = {}) override;
    Response stream(const Request& request, const StreamHandlers& handlers, std::stop_token stop = {}) override;
};

}  // namespace platform::http
