#pragma once
// The suite's shared credits account client: where the maker's API gateway and account portal
// are, the account token that every application of the suite reads from the same private file,
// the device-code and connection-code sign-in, and the gateway's account calls.
//
// Thread-safe; the blocking operations may run on any thread and take a stop token. Token file
// changes happen one at a time (and under a flock across programs); requests run without any
// lock held, so several may be in flight together. The operations are virtual so that the
// credits store can be exercised against a scripted manager.
#include "QuilKit/AI/QuilAccountTokenFile.h"
#include "QuilKit/AI/QuilAppBudgetStatus.h"
#include "QuilKit/AI/QuilBrowserOpener.h"
#include "QuilKit/AI/QuilCreditAccountProfile.h"
#include "QuilKit/AI/QuilCreditsError.h"
#include "QuilKit/AI/QuilDeviceSignIn.h"
#include "QuilKit/AI/QuilGatewayAIProvider.h"
#include "QuilKit/Foundation/QuilLanguage.h"
#include "QuilKit/Foundation/QuilMakerWebsite.h"
#include "platform/http_client.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace quil {

class QuilCreditsAccountManager {
public:
    static constexpr std::string_view defaultGatewayURL = "https://api.nivaro.app";
    static constexpr std::string_view defaultPortalURL = makerWebsite::url;
    static constexpr std::string_view gatewayURLDefaultsKey = "com.nivaro.creditsGatewayURL";
    static constexpr std::string_view gatewayURLEnvironmentVariable = "NIVARO_API_URL";
    static constexpr std::string_view accountDirectoryEnvironmentVariable = "NIVARO_ACCOUNT_DIR";
    static constexpr std::string_view legacyAccountDirectoryEnvironmentVariable = "KESTRIN_ACCOUNT_DIR";
    static constexpr std::string_view accountFileName = "account.json";
    static constexpr std::string_view suiteFolderName = "Nivaro";
    static constexpr std::string_view legacyFolderName = "com.kestrin.kestrin";
    static constexpr std::string_view tokenKeyPrefix = "account-token ";
    // The platform word in the application header and the device client name.
    static constexpr std::string_view platformName = "Linux";
    // The portal's page that connects an application through the browser.
    static constexpr std::string_view connectPagePath = "/baglan";
    // The longest wait for the shared store's refresh at the end of a browser sign-in.
    static constexpr std::chrono::seconds sharedStoreRefreshTimeout{60};

    // Receives the connect page's address, on the sign-in's thread, before the browser opens.
    using ConnectURLHandler = std::function<void(const std::string& url)>;

    static constexpr std::chrono::seconds signInTimeout{15};
    static constexpr std::chrono::seconds profileTimeout{12};
    static constexpr std::chrono::seconds budgetTimeout{15};
    static constexpr std::chrono::seconds providersTimeout{12};
    static constexpr std::chrono::seconds signOutTimeout{8};

    // The process-wide manager: default token files, no gateway override, the platform's client.
    static QuilCreditsAccountManager& shared();

    // Token files: with `accountDirectory`, "<accountDirectory>/account.json" and, when
    // `legacyKestrinDirectory` is given, "<legacyKestrinDirectory>/account.json". Otherwise
    // NIVARO_ACCOUNT_DIR (or, only when that is absent, KESTRIN_ACCOUNT_DIR) when not blank,
    // taken untrimmed, without a legacy file. Otherwise "Nivaro/account.json" in the data home,
    // and as legacy file "com.kestrin.kestrin/account.json" beside it.
    // `session`: the HTTP client; none for the process-wide one at the time of each request.
    // `browser`: where web pages are opened (sign-in and portal pages); none for the system's.
    explicit QuilCreditsAccountManager(std::optional<std::filesystem::path> accountDirectory = std::nullopt,
                                       std::optional<std::filesystem::path> legacyKestrinDirectory = std::nullopt,
                                       std::optional<std::string> gatewayURLOverride = std::nullopt,
                                       platform::http::HttpClient* session = nullptr,
                                       QuilBrowserOpener* browser = nullptr);
    virtual ~QuilCreditsAccountManager() = default;
    QuilCreditsAccountManager(const QuilCreditsAccountManager&) = delete;
    QuilCreditsAccountManager& operator=(const QuilCreditsAccountManager&) = delete;

    const std::filesystem::path& primaryAccountFile() const { return tokenFile_.primaryFile(); }
    const std::optional<std::filesystem::path>& legacyKestrinAccountFile() const { return tokenFile_.legacyFile(); }
    const std::optional<std::string>& gatewayURLOverride() const { return gatewayURLOverride_; }
    QuilBrowserOpener& browserOpener() const { return browser_ ? *browser_ : QuilBrowserOpener::system(); }

    // --- Addresses and the application header (any thread) -----------------------------------

    // The first of: `override` (taken as given), NIVARO_API_URL, the user default
    // "com.nivaro.creditsGatewayURL", that is not empty once trimmed of white space and line
    // breaks and then of "/" at both ends; the environment and the user default only when they
    // are https (plain http only for a loopback host). Else defaultGatewayURL. Never empty.
    static std::string resolvedGatewayURL(const std::optional<std::string>& override = std::nullopt);
    // The host of defaultPortalURL, which the credits texts name.
    static std::string portalHost();
    // The running application's name: the first non-blank of the program's display name, bundle
    // name and process name, trimmed; the suite's name when all are blank.
    static std::string currentAppName();
    // "X-Nivaro-App": "<application name>/<version> Linux".
    static std::string currentAppHeader();
    // The portal base without "/" at either end, then "/kredi" (Turkish) or "/en/credits";
    // none when that is not a usable address.
    static std::optional<std::string> topUpURL(std::string_view portalBase, QuilLanguage language);
    // The same with "/kullanim" or "/en/usage".
    static std::optional<std::string> budgetsURL(std::string_view portalBase, QuilLanguage language);
    // A portal address from a gateway reply (the profile's "portal_url") when it has the built-in
    // portal's origin; otherwise the built-in portal. A reply cannot send the user elsewhere.
    static std::string trustedPortalBase(std::string_view portalUrl);
    // The portal base without "/" at either end, then "/baglan" with the query items
    // "redirect_uri" ("http://127.0.0.1:<port>"), "code_challenge", "code_challenge_method"
    // ("S256"), "state" and "client" (currentAppHeader()), in that order, each value
    // percent-encoded. None when that is no https address (plain http only for a loopback host).
    static std::optional<std::string> connectPageURL(std::string_view portalBase, std::uint16_t port,
                                                     std::string_view codeChallenge, std::string_view state);

    // --- The account token ---------------------------------------------------------------------

    // "account-token " and the resolved gateway base: one token per gateway in the same file.
    std::string tokenKey() const;
    virtual std::optional<std::string> savedToken();
    // False when the token is blank or the primary token file could not be written.
    virtual bool saveToken(std::string_view token);
    // False when a token file holding the token could not be rewritten.
    virtual bool clearLocalToken();

    // --- Sign-in (no token, no application header) ---------------------------------------------

    // POST /v1/device/code with {"client": "<clientName> Linux"}.
    // Throws QuilCreditsError, platform::json::DecodeError, platform::http::HttpError.
    virtual QuilDeviceSignInStart startDeviceSignIn(std::string_view clientName, std::stop_token stop = {});
    // POST /v1/device/token; one poll. An approval has saved the token before this returns; a
    // token that could not be saved fails with signInFailed.
    virtual QuilDevicePollResult pollDeviceSignIn(std::string_view deviceCode, std::stop_token stop = {});
    // POST /v1/connect/token; returns the token, saved as above.
    virtual std::string redeemConnectCode(std::string_view code, std::string_view codeVerifier,
                                          std::stop_token stop = {});

    // The one-click browser sign-in (PKCE with S256 and a loopback callback): makes the verifier
    // and state, listens on 127.0.0.1, hands the connect page's address to `onConnectURLReady`,
    // opens it when `openBrowser`, waits up to `timeoutSeconds` (at least 1) for the callback,
    // redeems its code (which saves the token) and answers the browser with a green or red page.
    // With `syncSharedStore`, the shared credits store refreshes on the main actor before this
    // returns, so never call it with that on the main actor. Every descriptor it opened is closed
    // on every way out. Returns the token. Throws QuilCreditsError (signInFailed, signInTimedOut,
    // signInCancelled on a stop request, invalidGatewayURL) and the errors of redeemConnectCode.
    virtual std::string startOneClickSignIn(std::string_view portalBase, double timeoutSeconds, bool openBrowser,
                                            bool syncSharedStore, ConnectURLHandler onConnectURLReady = {},
                                            std::stop_token stop = {});
    // A pasted account token, trimmed: checked with GET /v1/me first and saved only when the
    // gateway accepts it, so a rejected one never replaces the saved token. Returns the profile.
    // Throws like fetchProfile (unauthorized for a rejected token), notSignedIn for a blank one,
    // and signInFailed when an accepted token cannot be saved.
    virtual QuilCreditAccountProfile adoptAccountToken(std::string_view token, std::stop_token stop = {});

    // --- Account calls (the token, "Bearer" and "X-Nivaro-App") ---------------------------------
    // `tokenOverride` is used unchanged, even when empty; without it the saved token, and
    // notSignedIn when there is none. 401 is unauthorized; other failure statuses serverError.

    // GET /v1/me.
    virtual QuilCreditAccountProfile fetchProfile(const std::optional<std::string>& tokenOverride = std::nullopt,
                                                  std::stop_token stop = {});
    // PUT /v1/app-budgets with the caps (a cap or threshold not above 0 is sent as null; the
    // threshold member only when one is given). The budget the gateway now records, bare or
    // under "budget" or "app_budget"; none when the reply carries no readable budget.
    virtual std::optional<QuilAppBudgetStatus> saveAppBudget(std::string_view app,
                                                             std::optional<double> dailyLimitCredits,
                                                             std::optional<double> monthlyLimitCredits,
                                                             std::optional<double> lowBalanceThresholdCredits,
                                                             const std::optional<std::string>& tokenOverride = std::nullopt,
                                                             std::stop_token stop = {});
    // DELETE /v1/app-budgets/<name, percent-encoded byte by byte>. A name of only dots is
    // refused like a blank one (it would name another path).
    virtual void deleteAppBudget(std::string_view app, const std::optional<std::string>& tokenOverride = std::nullopt,
                                 std::stop_token stop = {});
    // GET /v1/ai/models.
    virtual QuilGatewayAIModelsResponse fetchAvailableAIProviders(
        const std::optional<std::string>& tokenOverride = std::nullopt, std::stop_token stop = {});
    // POST /v1/logout when a token is saved (its outcome ignored), then always clears the local
    // token. Never throws.
    virtual void signOut(std::stop_token stop = {});

protected:
    platform::http::HttpClient& client() const;
    std::string gatewayBase() const { return resolvedGatewayURL(gatewayURLOverride_); }
    // The gateway base followed by `path`; invalidGatewayURL when that is not a usable address.
    std::string endpoint(std::string_view path) const;
    // Saves a token that a sign-in received; signInFailed when it cannot be kept.
    void keepSignInToken(const std::string& token);

private:
    std::string authorizedToken(const std::optional<std::string>& tokenOverride);
    platform::http::Response sendAuthorized(const std::string& token, std::string method, std::string url,
                                            std::chrono::seconds timeout, std::optional<std::string> jsonBody,
                                            std::stop_token stop);
    platform::http::Response postSignIn(std::string_view path, const nlohmann::json& body, std::stop_token stop);
    std::string trimmedAppName(std::string_view app) const;

    void refreshSharedStore(std::stop_token stop);

    QuilAccountTokenFile tokenFile_;
    std::optional<std::string> gatewayURLOverride_;
    platform::http::HttpClient* session_;
    QuilBrowserOpener* browser_;
};

}  // namespace quil
