/*
 * Implements the registry: one catalogue and its sync metadata are held in memory and shared under
 * `mutex_`, together with `cacheFileMatchesMemory_`, which records whether "models.json" on disk
 * is that same catalogue. `loadCurrent` fills the memory state once, from the cache files or else
 * from the built-in catalogue. `syncIfNeeded` and `discoverLocalModels` both begin with
 * `loadCurrent`, so either may be the first call. A sync takes a snapshot, sends its request
 * without the lock, then takes the lock again to commit a 304 renewal or a new catalogue and write
 * the files. Discovery only reads the snapshot and changes no state.
 */
#include "QuilKit/AI/QuilAIModelRegistry.h"

#include "QuilKit/Foundation/QuilAppIdentity.h"
#include "QuilKit/Foundation/QuilWebAddress.h"
#include "QuilKit/Foundation/QuilUnicodeText.h"
#include "platform/files.h"
#include "platform/json.h"
#include "platform/paths.h"
#include "platform/user_defaults.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace quil {

namespace fs = std::filesystem;
using platform::dates::TimePoint;
using platform::http::Request;
using platform::http::Response;

using webAddress::environmentValue;

namespace {

// Two failures end up here as an empty result: text that is not JSON at all (`parse` gives
// nothing), and JSON that `fromJson` rejects with a DecodeError.
std::optional<QuilAIModelCatalogDocument> decodeCatalogue(std::string_view text) {
    auto json = platform::json::parse(text);
    if (!json) return std::nullopt;
    try {
        return QuilAIModelCatalogDocument::fromJson(*json);
    } catch (const platform::json::DecodeError&) {
        return std::nullopt;
    }
}

// A catalogue worth using: it decodes and names at least one model.
std::optional<QuilAIModelCatalogDocument> usableCatalogue(std::string_view text) {
    // Used for the cache file and for downloads, but not for the built-in file, which goes through
    // decodeCatalogue directly, so a built-in catalogue with no models is still taken.
    auto document = decodeCatalogue(text);
    if (!document || document->models.empty()) return std::nullopt;
    return document;
}

// Any other field keeps the value a default-built QuilAIModelSyncMeta has, so no etag or check
// time carries over into the new metadata.
QuilAIModelSyncMeta freshMeta(const std::string& sourceUrl, const std::string& catalogVersion,
                              QuilAICatalogOrigin origin) {
    QuilAIModelSyncMeta meta;
    meta.sourceUrl = sourceUrl;
    meta.catalogVersion = catalogVersion;
    meta.origin = origin;
    return meta;
}

// Whether the last check still holds for `address` at `now`.
bool checkedRecently(const QuilAIModelSyncMeta& meta, const QuilAIModelCatalogDocument& document,
                     const std::string& address, TimePoint now) {
    // Metadata made by freshMeta has no lastCheckedAt, so the first sync after it always sends a
    // request.
    if (meta.sourceUrl != address || !meta.lastCheckedAt) return false;
    const auto checked = QuilAIModelSyncMeta::parseTimestamp(*meta.lastCheckedAt);
    // A check in the future means the clock was set back; its age says nothing.
    if (!checked || *checked > now) return false;
    // The catalogue can lengthen the interval but never shorten it below the floor: ttlSeconds 60
    // gives max(60, 300) = 300, and ttlSeconds 3600 stays 3600.
    const std::int64_t ttl = std::max(document.ttlSeconds, QuilAIModelRegistry::minimumTTLSeconds);
    // The comparison is strict. With a ttl of 300, a check made 299 seconds ago still holds and
    // one made exactly 300 seconds ago does not.
    return std::chrono::duration_cast<std::chrono::seconds>(now - *checked).count() < ttl;
}

// Any 2xx counts. A 304 is handled before this is called, so it never reaches here.
bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The base without "/" at either end, then `path`; none when that is no http(s) address.
std::optional<std::string> serverAddress(std::string_view base, std::string_view path) {
    std::string url = webAddress::withoutSlashesAtEnds(base) + std::string(path);
    // Secure transport is not required here because the defaults for both local servers are plain
    // http on the loopback host.
    if (webAddress::problem(url, {.requireSecure = false})) return std::nullopt;
    return url;
}

}  // namespace

// A function-local static, so it is built on the first call (initialisation is thread-safe in
// C++), using every constructor default.
QuilAIModelRegistry& QuilAIModelRegistry::shared() {
    static QuilAIModelRegistry registry;
    return registry;
}

// Only members are stored here. The files, the environment and the user defaults are first read in
// loadCurrent.
QuilAIModelRegistry::QuilAIModelRegistry(std::optional<fs::path> cacheDirectory,
                                         std::optional<std::string> remoteURLOverride,
                                         platform::http::HttpClient* session, Clock clock)
    : remoteURLOverride_(std::move(remoteURLOverride)),
      session_(session),
      clock_(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })) {
    // A directory the caller passes is used as it is, with no subfolders added.
    if (cacheDirectory) {
        cacheDirectory_ = *cacheDirectory;
    } else {
        // When the platform has no application support directory, the private temporary directory
        // takes its place, so the cache always has a folder.
        const fs::path support =
            platform::paths::applicationSupportDirectory().value_or(platform::paths::privateTemporaryDirectory());
        cacheDirectory_ = support / "Nivaro" / "AI";
    }
}

fs::path QuilAIModelRegistry::modelsFileURL() const {
    return cacheDirectory_ / std::string(QuilAIModelCatalogDocument::fileName);
}

fs::path QuilAIModelRegistry::metaFileURL() const { return cacheDirectory_ / std::string(QuilAIModelSyncMeta::fileName); }

// With no session given, the platform client is looked up again on each request instead of being
// stored.
platform::http::HttpClient& QuilAIModelRegistry::client() const {
    return session_ ? *session_ : platform::http::httpClient();
}

// --- Addresses and the built-in catalogue ---------------------------------------------------------

std::string QuilAIModelRegistry::resolvedCatalogURL(const std::optional<std::string>& override) {
    // Addresses from the environment or the user defaults must be https (plain http only on this
    // machine); anything else is skipped for the next source.
    const std::vector<webAddress::Candidate> candidates = {
        {"the caller", override, /*checked=*/false},
        {"the environment variable NIVARO_AI_MODELS_URL", environmentValue(catalogURLEnvironmentVariable)},
        {"the user default com.nivaro.aiModelsURL", platform::UserDefaults::standard().string(catalogURLDefaultsKey)},
    };
    webAddress::Selection selection;
    // Query strings and fragments are allowed, so an address such as
    // ".../models.json?channel=beta" is kept whole.
    selection.rules = {.requireSecure = true, .allowQueryAndFragment = true};
    selection.category = "catalogue";
    selection.appNameFallback = appIdentity::kSuiteName;
    return webAddress::firstUsable(candidates, selection).value_or(std::string(defaultCatalogURL));
}

// Being static, this overload has no registry clock and stamps the fallback with system time.
QuilAIModelCatalogDocument QuilAIModelRegistry::loadBundledFallback() {
    return loadBundledFallback(platform::paths::resourcesDirectory(), std::chrono::system_clock::now());
}

QuilAIModelCatalogDocument QuilAIModelRegistry::loadBundledFallback(const std::optional<fs::path>& resourcesDirectory,
                                                                    TimePoint now) {
    if (resourcesDirectory) {
        // Unlike the cache files, this read does not refuse links. It uses the same size cap as
        // the cache and replies.
        if (auto text = platform::readFile(*resourcesDirectory / std::string(bundledResourceFileName),
                                           maxCatalogueBytes))
            if (auto document = decodeCatalogue(*text)) return std::move(*document);
    }
    // Reached when there is no resources directory, or when the file is missing, too large or
    // fails to decode.
    return QuilAIModelCatalogDocument::fallback(std::string(defaultCatalogURL), now);
}

// --- The catalogue in use ------------------------------------------------------------------------

QuilAIModelRegistry::Current QuilAIModelRegistry::loadCurrent() {
    // Holding the lock for the whole first load means concurrent first callers read the files
    // once; the others wait and then get the memory copy.
    std::lock_guard lock(mutex_);
    return loadCurrentLocked();
}

QuilAIModelRegistry::Current QuilAIModelRegistry::loadCurrentLocked() {
    // Both branches below set both optionals, so after the first call the cache files are never
    // read again by this registry.
    if (inMemoryDocument_ && inMemoryMeta_) return {*inMemoryDocument_, *inMemoryMeta_};

    // The cache files are read only as regular files of their own names: a link or a FIFO placed
    // there counts as no file, and never holds the caller up.
    std::optional<QuilAIModelSyncMeta> meta;
    // The metadata is read even when the catalogue then turns out to be unusable; in that case it
    // is discarded below.
    if (auto text = platform::readFile(metaFileURL(), maxCatalogueBytes, /*noFollow=*/true))
        meta = QuilAIModelSyncMeta::fromFileText(*text);

    std::optional<QuilAIModelCatalogDocument> cached;
    if (auto text = platform::readFile(modelsFileURL(), maxCatalogueBytes, /*noFollow=*/true))
        cached = usableCatalogue(*text);

    if (cached) {
        // Cached catalogue but no readable metadata: new metadata has no etag and no check time,
        // so the next sync sends an unconditional request.
        if (!meta) meta = freshMeta(resolvedCatalogURL(remoteURLOverride_), cached->catalogVersion,
                                    QuilAICatalogOrigin::localCache);
        inMemoryDocument_ = std::move(*cached);
        // The catalogue came from "models.json" itself, so metadata written later beside it will
        // describe that file.
        cacheFileMatchesMemory_ = true;
    } else {
        // Unlike the static overload, this call stamps the fallback with the registry's clock.
        inMemoryDocument_ = loadBundledFallback(platform::paths::resourcesDirectory(), clock_());
        // Metadata without its catalogue describes nothing that is still there.
        meta = freshMeta(resolvedCatalogURL(remoteURLOverride_), inMemoryDocument_->catalogVersion,
                         QuilAICatalogOrigin::bundled);
        // With this flag false, a 304 renewal updates only memory and writes no "sync-meta.json"
        // beside a file that does not hold this catalogue.
        cacheFileMatchesMemory_ = false;
    }
    // Both branches leave `meta` set, so the dereference here has a value.
    inMemoryMeta_ = std::move(*meta);
    return {*inMemoryDocument_, *inMemoryMeta_};
}

// The snapshot taken here is compared against memory later to tell whether another sync committed
// while this request was on the network.
QuilAIModelRegistry::SyncResult QuilAIModelRegistry::syncIfNeeded(bool force, std::stop_token stop) {
    const Current current = loadCurrent();
    const std::string address = resolvedCatalogURL(remoteURLOverride_);
    const TimePoint now = clock_();
    // Every failure below returns this snapshot unchanged, with updated false.
    const SyncResult unchanged{current.document, current.meta, false};

    if (!force && checkedRecently(current.meta, current.document, address, now)) return unchanged;
    // resolvedCatalogURL takes the caller's override without checking it, so this check is what
    // keeps a malformed override from ever being requested.
    if (webAddress::problem(address, {.requireSecure = false, .allowQueryAndFragment = true})) return unchanged;

    // An etag names a version of the catalogue at the address it came from.
    const bool sameAddress = current.meta.sourceUrl == address;
    Request request;
    request.method = "GET";
    request.url = address;
    request.headers = {{"Accept", "application/json"}, {"User-Agent", std::string(userAgent)}};
    // A forced sync omits the etag so the server must send the full body rather than a 304.
    if (!force && sameAddress && current.meta.etag && !current.meta.etag->empty())
        request.headers.push_back({"If-None-Match", *current.meta.etag});
    request.totalTimeout = syncTimeout;
    request.maxResponseBytes = maxCatalogueBytes;
    // The time is taken before the request, so lastCheckedAt and lastSyncedAt record when the
    // check began, not when the reply arrived.
    const std::string checkTime = QuilAIModelSyncMeta::timestamp(now);

    Response response;
    try {
        // The request runs without the lock, so loadCurrent and other syncs are not held up by the
        // network.
        response = client().send(request, std::move(stop));
    } catch (const platform::http::HttpError&) {
        return unchanged;
    }

    // For a 304 the in-memory catalogue stays; only lastCheckedAt and sourceUrl change, and the
    // etag and versions are kept.
    if (response.status == 304) {
        QuilAIModelSyncMeta renewed = current.meta;
        renewed.lastCheckedAt = checkTime;
        renewed.sourceUrl = address;
        std::lock_guard lock(mutex_);
        // Another sync replaced the catalogue meanwhile: its result stands.
        if (inMemoryMeta_ != current.meta) return {*inMemoryDocument_, *inMemoryMeta_, false};
        if (cacheFileMatchesMemory_) persistMeta(renewed);
        // Memory is renewed even when nothing is written to disk, so the time-to-live still holds
        // for the rest of this process.
        inMemoryMeta_ = renewed;
        return {*inMemoryDocument_, renewed, false};
    }
    // For example, a 404, a 500 or any 3xx other than 304 leaves everything as it was.
    if (!isSuccess(response.status)) return unchanged;

    auto downloaded = usableCatalogue(response.body);
    // A 200 whose body is not a catalogue, or names no models, keeps the previous catalogue.
    if (!downloaded) return unchanged;
    QuilAIModelSyncMeta meta;
    meta.etag = response.header("ETag");
    // If the server sends no ETag, the old one is kept only when the address is the same, because
    // an etag only names a version at the address it came from.
    if (!meta.etag && sameAddress) meta.etag = current.meta.etag;
    meta.lastSyncedAt = checkTime;
    meta.lastCheckedAt = checkTime;
    meta.sourceUrl = address;
    meta.catalogVersion = downloaded->catalogVersion;
    meta.origin = QuilAICatalogOrigin::remote;

    std::lock_guard lock(mutex_);
    // The metadata goes to disk only beside the catalogue it describes.
    cacheFileMatchesMemory_ = persistAtomic(response.body, modelsFileURL()) && persistMeta(meta);
    // Memory takes the download even when writing to disk failed, so this process uses the new
    // catalogue either way.
    inMemoryDocument_ = *downloaded;
    inMemoryMeta_ = meta;
    return {std::move(*downloaded), std::move(meta), true};
}

// --- Cache files ---------------------------------------------------------------------------------

bool QuilAIModelRegistry::persistAtomic(std::string_view data, const fs::path& target) {
    try {
        platform::ensurePrivateDirectory(cacheDirectory_);
        // Mode 0600: only the owner may read or write the file.
        platform::writeFileAtomically(target, data, 0600);
        return true;
    } catch (const std::exception&) {
        // Any std::exception from making the folder or writing the file becomes false; nothing is
        // thrown to the caller.
        return false;
    }
}

// The metadata file goes through the same folder creation and atomic write as "models.json".
bool QuilAIModelRegistry::persistMeta(const QuilAIModelSyncMeta& meta) { return persistAtomic(meta.fileText(), metaFileURL()); }

// --- Local discovery -----------------------------------------------------------------------------

std::vector<QuilAIDiscoveredLocalModel> QuilAIModelRegistry::discoverLocalModels(std::string_view ollamaBaseURL,
                                                                                 std::string_view lmStudioBaseURL,
                                                                                 std::stop_token stop) {
    // The catalogue is copied once, so both servers are matched against the same version even if a
    // sync commits during discovery.
    const QuilAIModelCatalogDocument document = loadCurrent().document;
    // Only the first server's replies are read for "size". The second call runs after the first
    // returns, and each has its own discoveryTimeout.
    auto models = askServer(ollamaBaseURL, "/api/tags", "models", "name", "ollama", "Ollama", true, document, stop);
    auto lmStudio =
        askServer(lmStudioBaseURL, "/models", "data", "id", "lmstudio", "LM Studio", false, document, stop);
    // The second server's models go after the first's, and each list keeps its server's order.
    models.insert(models.end(), std::make_move_iterator(lmStudio.begin()), std::make_move_iterator(lmStudio.end()));
    return models;
}

std::vector<QuilAIDiscoveredLocalModel> QuilAIModelRegistry::askServer(
    std::string_view baseURL, std::string_view path, std::string_view listKey, std::string_view nameKey,
    std::string_view providerId, std::string_view providerName, bool withSize,
    const QuilAIModelCatalogDocument& document, std::stop_token stop) {
    const auto address = serverAddress(baseURL, path);
    // A base that does not form a valid address, or a stop already requested, means no request is
    // sent.
    if (!address || stop.stop_requested()) return {};
    Request request;
    request.method = "GET";
    request.url = *address;
    // The constant is already in milliseconds, so this cast changes nothing.
    request.totalTimeout = std::chrono::duration_cast<std::chrono::milliseconds>(discoveryTimeout);
    request.maxResponseBytes = maxCatalogueBytes;
    Response response;
    try {
        response = client().send(request, std::move(stop));
    } catch (const platform::http::HttpError&) {
        return {};
    }
    if (!isSuccess(response.status)) return {};
    auto body = platform::json::parse(response.body);
    if (!body || !body->is_object()) return {};
    auto list = body->find(listKey);
    if (list == body->end() || !list->is_array()) return {};
    // A single entry that is not an object makes the whole list count as unreadable, so that
    // server adds no models.
    if (!std::all_of(list->begin(), list->end(), [](const auto& entry) { return entry.is_object(); })) return {};

    const std::string prefix = std::string(providerId) + "/";
    std::vector<QuilAIDiscoveredLocalModel> found;
    for (const auto& entry : *list) {
        auto name = platform::json::optional<std::string>(entry, nameKey);
        // Unlike the checks above, an entry with no name or an empty name is skipped alone and the
        // rest are kept.
        if (!name || name->empty()) continue;
        QuilAIDiscoveredLocalModel model;
        model.id = prefix + *name;
        model.providerId = std::string(providerId);
        model.apiModelId = *name;
        // The prefixed id is tried first, then the bare server name. With providerId "ollama" and
        // name "m", "ollama/m" is looked up before "m".
        model.catalogMatch = document.model(model.id);
        if (!model.catalogMatch) model.catalogMatch = document.model(*name);
        model.displayName =
            model.catalogMatch ? model.catalogMatch->displayName : *name + " (" + std::string(providerName) + ")";
        // The "size" key is read only when withSize is set; otherwise sizeBytes keeps its default.
        if (withSize) model.sizeBytes = platform::json::optional<std::int64_t>(entry, "size");
        found.push_back(std::move(model));
    }
    return found;
}

}  // namespace quil
