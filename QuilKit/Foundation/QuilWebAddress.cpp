/*
 * Checks and takes apart http(s) addresses by hand. split walks a URL once into scheme, host,
 * port, path, query and fragment as views into the input, or returns the reason it refuses;
 * problem adds the rules on queries, fragments and plain http on top. host and origin reuse split
 * with the default rules. firstUsable trims each candidate and checks it with problem, and a
 * skipped candidate is reported through a process-wide, mutex-guarded set of hashes, so the same
 * skip is logged at most once. Path segments are percent-encoded with the character classes split
 * accepts.
 */
#include "QuilKit/Foundation/QuilWebAddress.h"

#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilAppLogger.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <functional>
#include <mutex>
#include <set>
#include <variant>

namespace quil::webAddress {

namespace {

std::string lowerASCII(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Letters and digits are classified as in the C locale, plus - . _ ~; these are the only host
// characters accepted outside brackets.
bool isUnreserved(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

bool isPathCharacter(char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@'; }

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Every "%" starts a two-digit escape.
bool escapesWellFormed(std::string_view text) {
    // A "%" in either of the last two positions fails: in "ab%4", i = 2 and i + 2 = 4 >= 4.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))) return false;
    return true;
}

// Fields other than scheme view the URL given to split and are valid only while it lives; hasQuery
// and hasFragment tell a bare "?" or "#" apart from none.
struct Parts {
    std::string scheme;  // lower case
    std::string_view host;
    std::string_view port;
    std::string_view path;
    std::string_view query;     // without "?"
    std::string_view fragment;  // without "#"
    bool hasQuery = false;
    bool hasFragment = false;
};

std::variant<Parts, std::string_view> split(std::string_view url, Rules rules) {
    const bool strict = rules.strictSyntax;
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
        return std::string_view("it holds white space or control characters");
    if (strict && std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::string_view("it holds characters that are not ASCII");
    auto separator = url.find("://");
    if (separator == std::string_view::npos) return std::string_view("it is not an http or https URL");
    Parts parts;
    parts.scheme = lowerASCII(url.substr(0, separator));
    if (parts.scheme != "https" && parts.scheme != "http") return std::string_view("it is not an http or https URL");
    std::string_view rest = url.substr(separator + 3);
    // The lax rules name a forbidden query or fragment before any other fault, as the feedback
    // log always has.
    if (!strict && !rules.allowQueryAndFragment && rest.find_first_of("?#") != std::string_view::npos)
        return std::string_view("it has a query or a fragment");
    // The fragment is cut first, so a "?" after "#" belongs to the fragment. The query is cut
    // next, so a "/" in either never reaches the path.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        parts.hasFragment = true;
        parts.fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        parts.hasQuery = true;
        parts.query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    parts.path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    // Any "@" in the authority counts as user information, refused under every rule set.
    if (authority.find('@') != std::string_view::npos) return std::string_view("it carries user information");

    parts.host = authority;
    // For a bracketed IPv6 literal, the host keeps its brackets, and only hex digits, ":" and "."
    // may appear inside: "[::1]:8080" gives host "[::1]" and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::string_view("its host is malformed");
        parts.host = authority.substr(0, close + 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return std::string_view("its host is malformed");
            parts.port = after.substr(1);
            if (parts.port.empty()) return std::string_view("its port is malformed");
        }
        std::string_view inside = parts.host.substr(1, parts.host.size() - 2);
        if (inside.empty() ||
            !std::all_of(inside.begin(), inside.end(), [](char c) { return isHex(c) || c == ':' || c == '.'; }))
            return std::string_view("its host is malformed");
    } else {
        // Outside brackets the first ":" splits off the port, so any later ":" lands in the port
        // and fails its digit check.
        auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            parts.host = authority.substr(0, colon);
            parts.port = authority.substr(colon + 1);
            if (parts.port.empty()) return std::string_view("its port is malformed");
        }
        if (parts.host.empty()) return std::string_view("it has no host");
        // Only unreserved characters pass, so a host with "%" escapes, or with non-ASCII bytes
        // under lax rules, is refused here.
        if (!std::all_of(parts.host.begin(), parts.host.end(), isUnreserved) ||
            (strict && (parts.host.front() == '.' || parts.host.front() == '-')))
            return std::string_view("its host is malformed");
    }
    if (!parts.port.empty()) {
        // At most five digits keeps stoi in range; the value must then lie in 1..65535, so "0" and
        // "65536" fail while "00080" passes as 80.
        if (parts.port.size() > 5 ||
            !std::all_of(parts.port.begin(), parts.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::string_view("its port is malformed");
        int number = std::stoi(std::string(parts.port));
        if (number < 1 || number > 65535) return std::string_view("its port is malformed");
    }
    // Under lax rules, "%" is accepted without checking the two characters that follow it.
    auto escapesAllowed = [strict](std::string_view text) { return !strict || escapesWellFormed(text); };
    if (!std::all_of(parts.path.begin(), parts.path.end(), [](char c) { return isPathCharacter(c) || c == '/' || c == '%'; }) ||
        !escapesAllowed(parts.path))
        return std::string_view("its path is malformed");
    // Query and fragment also allow "?". "#" never passes, since the first one was already split
    // off.
    auto queryCharacter = [](char c) { return isPathCharacter(c) || c == '/' || c == '?' || c == '%'; };
    if (!std::all_of(parts.query.begin(), parts.query.end(), queryCharacter) || !escapesAllowed(parts.query) ||
        !std::all_of(parts.fragment.begin(), parts.fragment.end(), queryCharacter) || !escapesAllowed(parts.fragment))
        return std::string_view("its query or fragment is malformed");
    return parts;
}

bool isDecimalOctet(std::string_view text) {
    // One to three digits with a value of at most 255; leading zeros such as "010" pass.
    if (text.empty() || text.size() > 3 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    return std::stoi(std::string(text)) <= 255;
}

// Four dotted decimal octets, the first 127.
bool isLoopbackNetworkAddress(std::string_view host) {
    if (!host.starts_with("127.")) return false;
    int octets = 0;
    for (std::size_t start = 0; start <= host.size();) {
        std::size_t end = std::min(host.find('.', start), host.size());
        if (!isDecimalOctet(host.substr(start, end - start))) return false;
        ++octets;
        start = end + 1;
    }
    return octets == 4;
}

void logSkippedOnce(const Selection& selection, std::string_view source, const std::string& candidate,
                    std::string_view reason) {
    static std::mutex mutex;
    static std::set<std::size_t> logged;  // hashes only: the candidates themselves are not kept
    const std::size_t key =
        std::hash<std::string>{}(std::string(selection.category) + '\n' + std::string(source) + '\n' + candidate);
    {
        std::lock_guard lock(mutex);
        // After 64 distinct entries nothing more is logged, which bounds the set. The lock is
        // released before the logger is called.
        if (logged.size() >= 64 || !logged.insert(key).second) return;
    }
    QuilAppLogger::shared(appIdentity::resolvedCurrentAppName(selection.appNameFallback))
        .warn("Ignoring " + std::string(selection.what) + " from " + std::string(source) + ": " + std::string(reason) +
                  ".",
              selection.category);
}

}  // namespace

std::optional<std::string_view> problem(std::string_view url, Rules rules) {
    auto result = split(url, rules);
    if (auto* reason = std::get_if<std::string_view>(&result)) return *reason;
    const Parts& parts = std::get<Parts>(result);
    // Strict rules leave queries and fragments to this check; lax rules have already refused them
    // in split with the same reason.
    if (!rules.allowQueryAndFragment && (parts.hasQuery || parts.hasFragment)) return "it has a query or a fragment";
    const bool loopback =
        isLoopbackHost(parts.host) || (rules.anyLoopbackAddress && isLoopbackNetworkAddress(parts.host));
    if (rules.requireSecure && parts.scheme == "http" && !loopback) return "plain http is allowed only for a loopback host";
    return std::nullopt;
}

bool isLoopbackHost(std::string_view host) {
    const std::string h = lowerASCII(host);
    return h == "127.0.0.1" || h == "localhost" || h == "[::1]" || h == "::1";
}

std::optional<std::string> host(std::string_view url) {
    auto result = split(url, Rules{});
    if (const auto* parts = std::get_if<Parts>(&result)) return std::string(parts->host);
    return std::nullopt;
}

std::optional<Origin> origin(std::string_view url) {
    auto result = split(url, Rules{});
    const auto* parts = std::get_if<Parts>(&result);
    if (!parts) return std::nullopt;
    Origin origin{parts->scheme, lowerASCII(parts->host), parts->scheme == "https" ? 443 : 80};
    if (!parts->port.empty()) origin.port = std::stoi(std::string(parts->port));
    return origin;
}

std::string withoutSlashesAtEnds(std::string_view text) {
    // "//a/b//" becomes "a/b"; text of slashes alone becomes "".
    auto first = text.find_first_not_of('/');
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of('/');
    return std::string(text.substr(first, last - first + 1));
}

std::string percentEncodedPathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Path characters stay as they are; every other byte, including each byte of a multibyte
        // character, becomes %XX in upper-case hex, so "a b" becomes "a%20b".
        if (isPathCharacter(c)) {
            out += c;
            continue;
        }
        auto b = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

std::optional<std::string> firstUsable(const std::vector<Candidate>& candidates, const Selection& selection) {
    for (const auto& candidate : candidates) {
        // An unset value is skipped silently; only checked values that fail problem are logged.
        if (!candidate.value) continue;
        std::string text = unicode::trimmedWhitespaceAndNewlines(*candidate.value);
        // Trimming comes before the check, so the trimmed text is what problem sees, what is
        // hashed for the log and what is returned.
        if (selection.trimSlashes) text = withoutSlashesAtEnds(text);
        if (text.empty()) continue;
        // An unchecked candidate is returned after trimming, with no rule check at all.
        if (candidate.checked) {
            if (auto reason = problem(text, selection.rules)) {
                logSkippedOnce(selection, candidate.source, text, *reason);
                continue;
            }
        }
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> environmentValue(std::string_view name) {
    // The copy gives getenv the terminating null that a string_view need not have. A variable set
    // to "" is returned as "", which firstUsable then skips as empty.
    if (const char* value = std::getenv(std::string(name).c_str())) return std::string(value);
    return std::nullopt;
}

}  // namespace quil::webAddress
