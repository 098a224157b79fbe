#pragma once
// Web addresses of the kit's services (credits gateway, account portal, model catalogue, feedback
// website): checking a base address before any request goes to it, picking the first usable one
// of several sources, and building path segments from names.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quil::webAddress {

struct Rules {
    // https only; plain http only for a loopback host: 127.0.0.1 (or, with `anyLoopbackAddress`,
    // any dotted 127.x.x.x), [::1] and localhost.
    bool requireSecure = true;
    // A base that paths are appended to may carry neither; a whole document address may.
    bool allowQueryAndFragment = false;
    bool anyLoopbackAddress = false;
    // Also refuses characters beyond ASCII outright, a host that begins with "." or "-", and a
    // "%" that is not followed by two hexadecimal digits.
    bool strictSyntax = true;
};

// Why `url` cannot serve: not an absolute http(s) URL, white space or control characters,
// user information, a malformed host, port or path, a query or fragment the rules forbid, or
// plain http to a host that is not loopback. None when it can.
std::optional<std::string_view> problem(std::string_view url, Rules rules = {});

// True for exactly 127.0.0.1, [::1] (also without brackets) and localhost, ignoring ASCII case.
bool isLoopbackHost(std::string_view host);

// The host of an http(s) URL (IPv6 hosts keep their brackets); none when there is none.
std::optional<std::string> host(std::string_view url);

// Scheme, host and port of an http(s) URL, the first two in lower case and the port filled in
// from the scheme when the URL names none, so equal origins compare equal.
struct Origin {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const Origin&) const = default;
};
std::optional<Origin> origin(std::string_view url);

// The text without "/" characters at either end.
std::string withoutSlashesAtEnds(std::string_view text);

// One path segment: every byte outside the unreserved and sub-delimiter characters, ":" and "@"
// becomes %XX (so "/", "?", "#", "%", blanks and every byte of a non-ASCII character).
std::string percentEncodedPathSegment(std::string_view text);

// The value of an environment variable, none when it is not set: the usual second candidate.
std::optional<std::string> environmentValue(std::string_view name);

// A place an address may come from, in the order they are tried.
struct Candidate {
    std::string_view source;  // for the log: "the environment variable NIVARO_API_URL", ...
    std::optional<std::string> value;
    // Set for addresses from the environment or user defaults, which must pass `problem`;
    // an address that a caller hands over in code is taken as it is.
    bool checked = true;
};

// How firstUsable picks and what it logs.
struct Selection {
    // Also trims "/" at both ends.
    bool trimSlashes = false;
    Rules rules;
    // A skipped candidate is logged as "Ignoring <what> from <source>: <reason>." under `category`
    // in the running program's log (resolvedCurrentAppName with `appNameFallback`).
    std::string_view what = "the address";
    std::string_view category;
    std::string_view appNameFallback;
};

// The first candidate whose value is not empty after trimming white space and line breaks (and
// "/" as the selection says) and, when checked, passes the rules. A checked candidate that fails
// is skipped, and the reason is logged once per process and candidate, without the candidate
// itself (it may hold a password).
std::optional<std::string> firstUsable(const std::vector<Candidate>& candidates, const Selection& selection);

}  // namespace quil::webAddress
