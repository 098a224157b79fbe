/*
 * Talks to the credits gateway for one account. It picks the token file, builds gateway and portal
 * addresses, runs device and browser sign-in, and makes the authorized profile, budget, model-list
 * and sign-out calls. Each authorized call runs authorizedToken, endpoint, sendAuthorized and then
 * requireAuthorizedSuccess. A missing token, an unusable gateway address, a 401 and any other
 * failing status thus each throw their own QuilCreditsError. Tokens are filed under a key built
 * from gatewayBase(), so each gateway has its own saved token. Browser sign-in binds a loopback
 * listener, opens the connect page with a PKCE challenge and state, waits for the callback,
 * redeems the code and answers the browser tab.
 */
#include "QuilKit/AI/QuilCreditsAccountManager.h"

#include "QuilKit/AI/QuilAIJson.h"
#include "QuilKit/AI/QuilCreditsAccountStore.h"
#include "QuilKit/AI/QuilLoopbackHTTP.h"
#include "QuilKit/AI/QuilPKCECrypto.h"
#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilAppVersion.h"
#include "QuilKit/Foundation/QuilText.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/user_defaults.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace quil {

namespace fs = std::filesystem;
using platform::http::Header;
using platform::http::Request;
using platform::http::Response;

using webAddress::environmentValue;

namespace {

// True for empty text as well as for text of only spaces and line breaks.
bool isBlank(std::string_view text) { return unicode::trimmedWhitespaceAndNewlines(text).empty(); }

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The body as text for an error message; empty when it is not UTF-8.
std::string bodyText(const Response& response) {
    // Keeps error messages readable: a body that is not valid UTF-8 is dropped instead of passed
    // on.
    return unicode::isValidUTF8(response.body) ? response.body : std::string();
}

void requireHTTPResponse(const Response& response) {
    // Anything outside the three-digit status range is treated as no HTTP answer at all and
    // reported with status 0.
    if (response.status < 100 || response.status > 999) throw QuilCreditsError::serverError(0, "No HTTP response");
}

// The status mapping of every call that carries the account token.
void requireAuthorizedSuccess(const Response& response) {
    requireHTTPResponse(response);
    // Checked before the success range, so callers can tell a rejected token apart from other
    // failures.
    if (response.status == 401) throw QuilCreditsError::unauthorized();
    if (!isSuccess(response.status)) throw QuilCreditsError::serverError(response.status, bodyText(response));
}

// The body's JSON object; an empty object when it is not one.
nlohmann::json objectOrEmpty(std::string_view body) {
    auto json = platform::json::parse(body);
    // A body that fails to parse, or that parses as an array or a scalar, becomes an empty object,
    // so later lookups simply find nothing.
    if (json && json->is_object()) return std::move(*json);
    return nlohmann::json::object();
}

// The member as text when it is text.
std::optional<std::string> textMember(const nlohmann::json& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A usable access token from a success reply: a text member that is not blank, trimmed.
std::optional<std::string> accessToken(const Response& response, const nlohmann::json& object) {
    // A token inside a failing reply is ignored, so an error body can never complete a sign-in.
    if (!isSuccess(response.status)) return std::nullopt;
    auto token = textMember(object, "access_token");
    if (!token) return std::nullopt;
    // Surrounding blanks are trimmed off, and a token made only of blanks counts as no token.
    std::string trimmed = unicode::trimmedWhitespaceAndNewlines(*token);
    if (trimmed.empty()) return std::nullopt;
    return trimmed;
}

// invalid_grant is read as expired, like expired_token. Any other code gives nothing, and the
// caller then throws.
std::optional<QuilDevicePollResult> pollResultFor(std::string_view error) {
    if (error == "authorization_pending") return QuilDevicePollResult::pending();
    if (error == "slow_down") return QuilDevicePollResult::slowDown();
    if (error == "access_denied") return QuilDevicePollResult::denied();
    if (error == "expired_token" || error == "invalid_grant") return QuilDevicePollResult::expired();
    return std::nullopt;
}

nlohmann::json positiveOrNull(std::optional<double> value) {
    // Zero, negative, NaN and missing limits are all sent as JSON null.
    if (value && *value > 0) return *value;
    return nullptr;
}

std::optional<QuilAppBudgetStatus> decodeBudget(const nlohmann::json& json) {
    try {
        // A reply that is not a budget gives nothing instead of throwing, so saveAppBudget can go
        // on to try a wrapped form.
        return QuilAppBudgetStatus::fromJson(json);
    } catch (const platform::json::DecodeError&) {
        return std::nullopt;
    }
}

// A header value keeps no control characters, so a program name cannot break the request.
std::string headerSafe(std::string_view text) {
    std::string out;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    return out;
}

// A query value with every byte outside the unreserved characters as %XX.
std::string percentEncodedQueryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // The byte is cast to unsigned char first, since isalnum on a negative char value is
        // undefined.
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            // High nibble first, then low nibble: a space becomes %20, a slash %2F and a colon
            // %3A.
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

std::optional<std::string> portalPage(std::string_view portalBase, std::string_view path) {
    // Slashes are trimmed from the base before the path is appended, so a base ending in a slash
    // gives no double slash. Unlike the connect page, an http portal is accepted here.
    std::string url = webAddress::withoutSlashesAtEnds(portalBase) + std::string(path);
    if (webAddress::problem(url, {.requireSecure = false})) return std::nullopt;
    return url;
}

}  // namespace

QuilCreditsAccountManager& QuilCreditsAccountManager::shared() {
    // Built on the first call; every caller then shares this one instance.
    static QuilCreditsAccountManager manager;
    return manager;
}

namespace {

QuilAccountTokenFile tokenFileFor(const std::optional<fs::path>& accountDirectory,
                                  const std::optional<fs::path>& legacyKestrinDirectory) {
    using M = QuilCreditsAccountManager;
    const std::string fileName(M::accountFileName);
    // An explicit directory wins over the environment. The Kestrin file is passed only when a
    // legacy directory was given as well.
    if (accountDirectory) {
        std::optional<fs::path> legacy;
        if (legacyKestrinDirectory) legacy = *legacyKestrinDirectory / fileName;
        return QuilAccountTokenFile(*accountDirectory / fileName, legacy);
    }
    // A blank NIVARO_ACCOUNT_DIR still counts as set: it does not fall through to the Kestrin one.
    auto chosen = environmentValue(M::accountDirectoryEnvironmentVariable);
    if (!chosen) chosen = environmentValue(M::legacyAccountDirectoryEnvironmentVariable);
    // A blank directory from the environment skips the environment entirely and falls to the
    // application-support location below, with no legacy file from the environment.
    if (chosen && !isBlank(*chosen)) return QuilAccountTokenFile(fs::path(*chosen) / fileName, std::nullopt);
    // Uses a private temporary directory when no application-support directory is known. In both
    // cases the file under legacyFolderName is passed as the second path.
    fs::path support = platform::paths::applicationSupportDirectory().value_or(platform::paths::privateTemporaryDirectory());
    return QuilAccountTokenFile(support / std::string(M::suiteFolderName) / fileName,
                                support / std::string(M::legacyFolderName) / fileName);
}

}  // namespace

QuilCreditsAccountManager::QuilCreditsAccountManager(std::optional<fs::path> accountDirectory,
                                                     std::optional<fs::path> legacyKestrinDirectory,
                                                     std::optional<std::string> gatewayURLOverride,
                                                     platform::http::HttpClient* session, QuilBrowserOpener* browser)
    : tokenFile_(tokenFileFor(accountDirectory, legacyKestrinDirectory)),
      gatewayURLOverride_(std::move(gatewayURLOverride)),
      session_(session),
      browser_(browser) {}

// --- Addresses and the application header -------------------------------------------------------

std::string QuilCreditsAccountManager::resolvedGatewayURL(const std::optional<std::string>& override) {
    // Candidates are listed in priority order. firstUsable takes the first one that passes its
    // checks, and the built-in gateway address is used when none does.
    std::vector<webAddress::Candidate> candidates = {
        {"the caller", override, /*checked=*/false},
        {"the environment variable NIVARO_API_URL", environmentValue(gatewayURLEnvironmentVariable)},
        {"the user default com.nivaro.creditsGatewayURL",
         platform::UserDefaults::standard().string(gatewayURLDefaultsKey)},
    };
    webAddress::Selection selection;
    selection.trimSlashes = true;
    selection.category = "credits";
    selection.appNameFallback = appIdentity::kSuiteName;
    return webAddress::firstUsable(candidates, selection).value_or(std::string(defaultGatewayURL));
}

std::string QuilCreditsAccountManager::portalHost() { return makerWebsite::host(); }

std::string QuilCreditsAccountManager::currentAppName() {
    return appIdentity::resolvedCurrentAppName(appIdentity::kSuiteName);
}

std::string QuilCreditsAccountManager::currentAppHeader() {
    const auto version = QuilAppVersion::current(QuilBundleInfo::mainBundle(), "1.0.0", "100");
    // Example: an app Foo at version 2.1 gives "Foo/2.1 " followed by the platform name. Control
    // characters are then stripped, so the name cannot add a header line.
    return headerSafe(currentAppName() + "/" + version.shortVersion + " " + std::string(platformName));
}

std::optional<std::string> QuilCreditsAccountManager::topUpURL(std::string_view portalBase, QuilLanguage language) {
    // Turkish gets the Turkish page paths; every other language gets the English ones under /en.
    return portalPage(portalBase, language == QuilLanguage::tr ? "/kredi" : "/en/credits");
}

std::optional<std::string> QuilCreditsAccountManager::budgetsURL(std::string_view portalBase, QuilLanguage language) {
    return portalPage(portalBase, language == QuilLanguage::tr ? "/kullanim" : "/en/usage");
}

std::string QuilCreditsAccountManager::trustedPortalBase(std::string_view portalUrl) {
    const auto wanted = webAddress::origin(defaultPortalURL);
    const auto given = webAddress::origin(unicode::trimmedWhitespaceAndNewlines(portalUrl));
    // The portal is accepted only when it has the same origin as the built-in portal and a secure
    // address. Any other value falls back to the built-in address, so a portal_url from elsewhere
    // cannot send portal pages to another origin.
    if (given && wanted && *given == *wanted &&
        !webAddress::problem(unicode::trimmedWhitespaceAndNewlines(portalUrl), {.requireSecure = true}))
        return webAddress::withoutSlashesAtEnds(unicode::trimmedWhitespaceAndNewlines(portalUrl));
    return std::string(defaultPortalURL);
}

std::optional<std::string> QuilCreditsAccountManager::connectPageURL(std::string_view portalBase, std::uint16_t port,
                                                                     std::string_view codeChallenge,
                                                                     std::string_view state) {
    const std::string page = webAddress::withoutSlashesAtEnds(portalBase) + std::string(connectPagePath);
    // The connect page must be secure, since it carries the PKCE challenge and the state.
    // Otherwise nothing is returned and the caller throws.
    if (webAddress::problem(page, {.requireSecure = true})) return std::nullopt;
    // The redirect points at the loopback listener's port. S256 tells the portal that the
    // challenge is the SHA-256 of the verifier.
    const std::pair<std::string_view, std::string> items[] = {
        {"redirect_uri", "http://127.0.0.1:" + std::to_string(port)},
        {"code_challenge", std::string(codeChallenge)},
        {"code_challenge_method", "S256"},
        {"state", std::string(state)},
        {"client", currentAppHeader()},
    };
    std::string url = page;
    char separator = '?';
    for (const auto& [name, value] : items) {
        url += separator;
        url += std::string(name) + "=" + percentEncodedQueryValue(value);
        separator = '&';
    }
    return url;
}

// --- The account token ---------------------------------------------------------------------------

std::string QuilCreditsAccountManager::tokenKey() const { return std::string(tokenKeyPrefix) + gatewayBase(); }

// Reads only the entry for the current gateway, so a token saved for another gateway is not
// returned.
std::optional<std::string> QuilCreditsAccountManager::savedToken() { return tokenFile_.token(tokenKey()); }

bool QuilCreditsAccountManager::saveToken(std::string_view token) { return tokenFile_.save(tokenKey(), token); }

bool QuilCreditsAccountManager::clearLocalToken() { return tokenFile_.clear(tokenKey()); }

void QuilCreditsAccountManager::keepSignInToken(const std::string& token) {
    // The gateway accepted the sign-in, but nothing could be kept locally. This is reported as a
    // failed sign-in rather than handing back a token that would be lost.
    if (saveToken(token)) return;
    throw QuilCreditsError::signInFailed(
        quilText("Your account was connected, but its token could not be saved on this computer. Check that the "
                 "Nivaro folder is writable and try again.",
                 "Hesabınız bağlandı ancak jetonu bu bilgisayara kaydedilemedi. Nivaro klasörünün yazılabilir "
                 "olduğunu denetleyip yeniden deneyin."));
}

// --- Requests ------------------------------------------------------------------------------------

platform::http::HttpClient& QuilCreditsAccountManager::client() const {
    // With no session given, the platform's shared HTTP client is used.
    return session_ ? *session_ : platform::http::httpClient();
}

std::string QuilCreditsAccountManager::endpoint(std::string_view path) const {
    std::string url = gatewayBase() + std::string(path);
    // Checked on every call, so an unusable gateway address from the environment or the defaults
    // fails before any request is sent. Plain http is allowed.
    if (webAddress::problem(url, {.requireSecure = false})) throw QuilCreditsError::invalidGatewayURL();
    return url;
}

Response QuilCreditsAccountManager::postSignIn(std::string_view path, const nlohmann::json& body,
                                               std::stop_token stop) {
    Request request;
    request.method = "POST";
    request.url = endpoint(path);
    request.headers = {{"Content-Type", "application/json"}};
    request.body = platform::json::dumpCompact(body);
    // All sign-in posts share signInTimeout. Only a non-HTTP answer throws here; the status is
    // left to each caller.
    request.totalTimeout = signInTimeout;
    Response response = client().send(request, std::move(stop));
    requireHTTPResponse(response);
    return response;
}

Response QuilCreditsAccountManager::sendAuthorized(const std::string& token, std::string method, std::string url,
                                                   std::chrono::seconds timeout, std::optional<std::string> jsonBody,
                                                   std::stop_token stop) {
    Request request;
    request.method = std::move(method);
    request.url = std::move(url);
    // The token travels as a bearer credential, and every authorized call names the app in
    // X-Nivaro-App.
    request.headers = {{"Authorization", "Bearer " + token}, {"X-Nivaro-App", currentAppHeader()}};
    if (jsonBody) {
        request.headers.push_back({"Content-Type", "application/json"});
        request.body = std::move(*jsonBody);
    }
    request.totalTimeout = timeout;
    // No status check happens here: callers run requireAuthorizedSuccess, and signOut ignores the
    // reply.
    return client().send(request, std::move(stop));
}

std::string QuilCreditsAccountManager::authorizedToken(const std::optional<std::string>& tokenOverride) {
    // An override is used exactly as given, untrimmed, and the token file is not read.
    if (tokenOverride) return *tokenOverride;
    auto token = savedToken();
    if (!token) throw QuilCreditsError::notSignedIn();
    return *token;
}

std::string QuilCreditsAccountManager::trimmedAppName(std::string_view app) const {
    std::string trimmed = unicode::trimmedWhitespaceAndNewlines(app);
    // A blank app name fails locally with status 400 before any request is made.
    if (trimmed.empty()) throw QuilCreditsError::serverError(400, "Missing app identifier.");
    return trimmed;
}

// --- Sign-in -------------------------------------------------------------------------------------

QuilDeviceSignInStart QuilCreditsAccountManager::startDeviceSignIn(std::string_view clientName, std::stop_token stop) {
    // Example: the client name Foo is sent as "Foo " followed by the platform name.
    nlohmann::json body = {{"client", std::string(clientName) + " " + std::string(platformName)}};
    Response response = postSignIn("/v1/device/code", body, std::move(stop));
    if (!isSuccess(response.status)) throw QuilCreditsError::serverError(response.status, bodyText(response));
    return QuilDeviceSignInStart::fromJson(aiJson::parseBody(response.body));
}

QuilDevicePollResult QuilCreditsAccountManager::pollDeviceSignIn(std::string_view deviceCode, std::stop_token stop) {
    nlohmann::json body = {{"device_code", std::string(deviceCode)}};
    Response response = postSignIn("/v1/device/token", body, std::move(stop));
    const nlohmann::json object = objectOrEmpty(response.body);
    // The token is saved before approval is returned. A failed save throws, so the caller never
    // sees approval without a stored token.
    if (auto token = accessToken(response, object)) {
        keepSignInToken(*token);
        return QuilDevicePollResult::approved(*token);
    }
    // A refusal normally comes with 400, but the code decides whatever the status.
    if (auto error = textMember(object, "error"))
        if (auto result = pollResultFor(*error)) return *result;
    // An unknown error code, or a reply with no error text, ends as a server error carrying the
    // status and the body.
    throw QuilCreditsError::serverError(response.status, bodyText(response));
}

std::string QuilCreditsAccountManager::redeemConnectCode(std::string_view code, std::string_view codeVerifier,
                                                         std::stop_token stop) {
    nlohmann::json body = {{"code", std::string(code)}, {"code_verifier", std::string(codeVerifier)}};
    Response response = postSignIn("/v1/connect/token", body, std::move(stop));
    // Unlike the device flow, any reply without a usable token is an error, whatever its error
    // member says.
    if (auto token = accessToken(response, objectOrEmpty(response.body))) {
        keepSignInToken(*token);
        return *token;
    }
    throw QuilCreditsError::serverError(response.status, bodyText(response));
}

// --- Browser sign-in -----------------------------------------------------------------------------

std::string QuilCreditsAccountManager::startOneClickSignIn(std::string_view portalBase, double timeoutSeconds,
                                                           bool openBrowser, bool syncSharedStore,
                                                           ConnectURLHandler onConnectURLReady, std::stop_token stop) {
    // The verifier stays in this call and is sent only when the code is redeemed. The portal sees
    // only its SHA-256 challenge, and the separate random state must come back in the callback.
    const std::string verifier = QuilPKCECrypto::randomBase64URL(32);
    const std::string challenge = QuilPKCECrypto::sha256Base64URL(verifier);
    const std::string state = QuilPKCECrypto::randomBase64URL(16);
    // Both close themselves on every way out of this call.
    platform::loopback::Listener listener = QuilLoopbackHTTP::bindEphemeralLoopback();
    QuilLoopbackCancelSignal signal;

    // The page address carries the listener's actual port, so binding has to happen before the
    // address is built.
    const auto url = connectPageURL(portalBase, listener.port(), challenge, state);
    if (!url) throw QuilCreditsError::invalidGatewayURL();
    if (onConnectURLReady) onConnectURLReady(*url);
    // The result of opening is ignored; onConnectURLReady has already received the address.
    if (openBrowser) browserOpener().open(*url);

    // Blocks until a callback with the matching state arrives or the wait ends. The language is
    // read afterwards, so the answer page uses the language current at that moment.
    QuilLoopbackCallbackHit hit = QuilLoopbackHTTP::awaitCallback(listener, state, timeoutSeconds, signal, stop);
    const QuilLanguage language = language::current();
    auto text = [language](std::string_view en, std::string_view tr) {
        return quilText(en, tr, std::nullopt, language);
    };
    std::string token;
    try {
        token = redeemConnectCode(hit.code, verifier, stop);
    } catch (...) {
        QuilLoopbackHTTP::writeRawResponse(
            hit.connection,
            QuilLoopbackHTTP::callbackPage(
                400, "Bad Request",
                text("Connection code expired or invalid", "Bağlantı kodu geçersiz veya süresi doldu"),
                text("Please return to your Nivaro app and click Connect again.",
                     "Lütfen Nivaro uygulamanıza dönüp yeniden Bağlan düğmesine tıklayın."),
                "#ff647c"));
        throw;
    }
    QuilLoopbackHTTP::writeRawResponse(
        hit.connection,
        QuilLoopbackHTTP::callbackPage(
            200, "OK", text("✓ Nivaro Account Connected", "✓ Nivaro Hesabı Bağlandı"),
            text("Your shared credits are ready across all Nivaro apps. You can close this browser tab.",
                 "Ortak kredileriniz tüm Nivaro uygulamalarında kullanıma hazır. Bu tarayıcı sekmesini "
                 "kapatabilirsiniz."),
            "#3ee6a8"));
    // Runs only after the browser has been answered, so the tab shows success while this thread
    // waits for the store.
    if (syncSharedStore) refreshSharedStore(stop);
    return token;
}

void QuilCreditsAccountManager::refreshSharedStore(std::stop_token stop) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable_any done;
        bool finished = false;
    };
    // The wait state is shared with the completion, so a completion that arrives after this call
    // has stopped waiting still writes to live memory.
    auto wait = std::make_shared<Wait>();
    // The refresh runs on the main actor; this thread only waits for its completion to be
    // signalled.
    QuilMainActor::post([wait] {
        QuilCreditsAccountStore::shared().refresh([wait] {
            {
                std::lock_guard lock(wait->mutex);
                wait->finished = true;
            }
            wait->done.notify_all();
        });
    });
    std::unique_lock lock(wait->mutex);
    // Returns when the refresh finishes, the stop token is signalled or sharedStoreRefreshTimeout
    // passes. None of these throws.
    wait->done.wait_for(lock, stop, sharedStoreRefreshTimeout, [&] { return wait->finished; });
}

QuilCreditAccountProfile QuilCreditsAccountManager::adoptAccountToken(std::string_view token, std::stop_token stop) {
    const std::string trimmed = unicode::trimmedWhitespaceAndNewlines(token);
    // A blank token counts as not signed in. The trimmed text is what gets checked and saved.
    if (trimmed.empty()) throw QuilCreditsError::notSignedIn();
    // The profile is fetched first, with the token passed as the override, so a token the gateway
    // rejects is never saved.
    QuilCreditAccountProfile profile = fetchProfile(trimmed, std::move(stop));
    keepSignInToken(trimmed);
    return profile;
}

// --- Account calls -------------------------------------------------------------------------------

QuilCreditAccountProfile QuilCreditsAccountManager::fetchProfile(const std::optional<std::string>& tokenOverride,
                                                                 std::stop_token stop) {
    const std::string token = authorizedToken(tokenOverride);
    Response response = sendAuthorized(token, "GET", endpoint("/v1/me"), profileTimeout, std::nullopt, std::move(stop));
    requireAuthorizedSuccess(response);
    // A 401 throws unauthorized and any other failing status a server error with the body, before
    // the body is decoded.
    return QuilCreditAccountProfile::fromJson(aiJson::parseBody(response.body));
}

std::optional<QuilAppBudgetStatus> QuilCreditsAccountManager::saveAppBudget(
    std::string_view app, std::optional<double> dailyLimitCredits, std::optional<double> monthlyLimitCredits,
    std::optional<double> lowBalanceThresholdCredits, const std::optional<std::string>& tokenOverride,
    std::stop_token stop) {
    const std::string token = authorizedToken(tokenOverride);
    const std::string name = trimmedAppName(app);
    const std::string url = endpoint("/v1/app-budgets");
    nlohmann::json body = nlohmann::json::object();
    body["app"] = name;
    // Both limits are always sent, as null when they are missing or not positive. The threshold
    // key is left out entirely when no threshold was given.
    body["daily_limit_credits"] = positiveOrNull(dailyLimitCredits);
    body["monthly_limit_credits"] = positiveOrNull(monthlyLimitCredits);
    if (lowBalanceThresholdCredits)
        body["low_balance_threshold_credits"] = positiveOrNull(lowBalanceThresholdCredits);
    Response response =
        sendAuthorized(token, "PUT", url, budgetTimeout, platform::json::dumpCompact(body), std::move(stop));
    requireAuthorizedSuccess(response);

    // The gateway answers with the budget itself or wraps it; a reply without one is no error.
    auto json = platform::json::parse(response.body);
    if (!json) return std::nullopt;
    // First the whole body is tried as a budget, then a budget member, then an app_budget member.
    // An empty body, a non-object body or a member that fails to decode gives nothing.
    if (auto budget = decodeBudget(*json)) return budget;
    if (!json->is_object() || json->empty()) return std::nullopt;
    auto member = json->find("budget");
    if (member == json->end()) member = json->find("app_budget");
    // An array member still reaches decodeBudget, which then decides whether it decodes.
    if (member == json->end() || !(member->is_object() || member->is_array())) return std::nullopt;
    return decodeBudget(*member);
}

void QuilCreditsAccountManager::deleteAppBudget(std::string_view app, const std::optional<std::string>& tokenOverride,
                                                std::stop_token stop) {
    const std::string token = authorizedToken(tokenOverride);
    const std::string name = trimmedAppName(app);
    // "." and ".." would address another resource once the path is normalised.
    if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; }))
        throw QuilCreditsError::serverError(400, "Invalid app identifier.");
    const std::string url = endpoint("/v1/app-budgets/" + webAddress::percentEncodedPathSegment(name));
    Response response = sendAuthorized(token, "DELETE", url, budgetTimeout, std::nullopt, std::move(stop));
    requireAuthorizedSuccess(response);
}

QuilGatewayAIModelsResponse QuilCreditsAccountManager::fetchAvailableAIProviders(
    const std::optional<std::string>& tokenOverride, std::stop_token stop) {
    const std::string token = authorizedToken(tokenOverride);
    Response response =
        sendAuthorized(token, "GET", endpoint("/v1/ai/models"), providersTimeout, std::nullopt, std::move(stop));
    requireAuthorizedSuccess(response);
    return QuilGatewayAIModelsResponse::fromJson(aiJson::parseBody(response.body));
}

void QuilCreditsAccountManager::signOut(std::stop_token stop) {
    if (auto token = savedToken()) {
        try {
            // The gateway's reply is ignored whatever its status.
            sendAuthorized(*token, "POST", endpoint("/v1/logout"), signOutTimeout, std::nullopt, std::move(stop));
        } catch (...) {
            // The gateway may be down or the address unusable: signing out locally still counts.
        }
    }
    // Runs even without a saved token, and its result is ignored.
    clearLocalToken();
}

}  // namespace quil
