/*
 * Gives each HTTP error kind a text name and looks up response headers by name.
 */
#include "platform/http_client.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace platform::http {

HttpError::HttpError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

std::string_view kindName(HttpError::Kind kind) {
    switch (kind) {
        case HttpError::Kind::invalidRequest: return "invalidRequest";
        case HttpError::Kind::unsupportedProtocol: return "unsupportedProtocol";
        case HttpError::Kind::cannotResolveHost: return "cannotResolveHost";
        case HttpError::Kind::cannotConnect: return "cannotConnect";
        case HttpError::Kind::tlsFailure: return "tlsFailure";
        case HttpError::Kind::timedOut: return "timedOut";
        case HttpError::Kind::cancelled: return "cancelled";
        case HttpError::Kind::tooManyRedirects: return "tooManyRedirects";
        case HttpError::Kind::responseTooLarge: return "responseTooLarge";
        case HttpError::Kind::connectionLost: return "connectionLost";
    }
    // A value outside the listed kinds, such as one cast from an integer, falls through to
    // "unknown".
    return "unknown";
}

std::optional<std::string> Response::header(std::string_view name) const {
    // Names compare ASCII case-insensitively, so "content-type" finds "Content-Type"; the length
    // test comes first and the first matching header wins. Characters pass through unsigned char
    // because tolower is undefined for negative values.
    auto same = [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    };
    for (const auto& h : headers)
        if (h.name.size() == name.size() && std::equal(h.name.begin(), h.name.end(), name.begin(), same)) return h.value;
    return std::nullopt;
}

}  // namespace platform::http
