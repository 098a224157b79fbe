/*
 * Publishes the catalogue state (document, sync metadata, discovered local models and whether a
 * sync runs) and refreshes it in up to three chained background steps. These are loadCurrent, then
 * syncIfNeeded, then, if asked, discoverLocalModels. Each step's result is applied on the main
 * actor before the next step starts. isSyncing keeps refreshes from overlapping, and every path
 * through refresh ends in finish. alive_ is a lifetime token: callbacks holding a weak pointer to
 * it skip their work once the store is gone.
 */
#include "QuilKit/AI/QuilAIModelCatalogStore.h"

#include <chrono>

namespace quil {

namespace {

QuilAIModelSyncMeta builtInMeta() {
    QuilAIModelSyncMeta meta;
    meta.sourceUrl = std::string(QuilAIModelRegistry::defaultCatalogURL);
    meta.origin = QuilAICatalogOrigin::bundled;
    return meta;
}

}  // namespace

QuilAIModelCatalogStore& QuilAIModelCatalogStore::shared() {
    static QuilAIModelCatalogStore store(QuilAIModelRegistry::shared());
    return store;
}

// Starts from the bundled fallback and built-in metadata, so observers have values before the
// first refresh.
QuilAIModelCatalogStore::QuilAIModelCatalogStore(QuilAIModelRegistry& registry)
    : document(objectWillChange, QuilAIModelRegistry::loadBundledFallback()),
      meta(objectWillChange, builtInMeta()),
      registry_(registry) {}

// Expiring alive_ makes queued completions posted by finish drop out instead of touching a
// destroyed store.
QuilAIModelCatalogStore::~QuilAIModelCatalogStore() { alive_.reset(); }

template <class T>
void QuilAIModelCatalogStore::perform(std::function<T(std::stop_token)> work, std::function<void(T)> then,
                                      Completion completion) {
    // The registry reports no failure; anything that escapes it ends the refresh where it is.
    tasks_.startThenOnMainActor<T>(alive_, std::move(work),
                                   [this, then = std::move(then), completion](QuilOutcome<T> outcome) {
                                       // A failure in any step leaves the values published by
                                       // earlier steps in place.
                                       if (auto* value = std::get_if<T>(&outcome)) {
                                           then(std::move(*value));
                                       } else {
                                           isSyncing.set(false);
                                           finish(completion);
                                       }
                                   });
}

void QuilAIModelCatalogStore::refresh(bool force, bool discoverLocal, Completion completion) {
    // A call made during a sync starts nothing; its completion is still posted, possibly before
    // the running refresh ends.
    if (isSyncing()) {
        finish(completion);
        return;
    }
    isSyncing.set(true);
    // The background work captures only the registry; `this` is used only in the callbacks that
    // run on the main actor.
    QuilAIModelRegistry* registry = &registry_;
    perform<QuilAIModelRegistry::Current>(
        [registry](std::stop_token) { return registry->loadCurrent(); },
        [this, registry, force, discoverLocal, completion](QuilAIModelRegistry::Current current) {
            // The cached catalogue is published first, so observers see it while the possibly
            // slower sync runs.
            document.set(std::move(current.document));
            meta.set(std::move(current.meta));
            perform<QuilAIModelRegistry::SyncResult>(
                [registry, force](std::stop_token stop) { return registry->syncIfNeeded(force, stop); },
                [this, registry, discoverLocal, completion](QuilAIModelRegistry::SyncResult synced) {
                    document.set(std::move(synced.document));
                    meta.set(std::move(synced.meta));
                    // Without discovery, discoveredLocalModels keeps whatever an earlier refresh
                    // found.
                    if (!discoverLocal) {
                        isSyncing.set(false);
                        finish(completion);
                        return;
                    }
                    perform<std::vector<QuilAIDiscoveredLocalModel>>(
                        [registry](std::stop_token stop) {
                            return registry->discoverLocalModels(QuilAIModelRegistry::defaultOllamaBaseURL,
                                                                 QuilAIModelRegistry::defaultLMStudioBaseURL, stop);
                        },
                        [this, completion](std::vector<QuilAIDiscoveredLocalModel> found) {
                            discoveredLocalModels.set(std::move(found));
                            isSyncing.set(false);
                            finish(completion);
                        },
                        completion);
                },
                completion);
        },
        completion);
}

void QuilAIModelCatalogStore::finish(const Completion& completion) {
    if (!completion) return;
    // Posted rather than called directly, so a completion always runs later on the main actor,
    // even on the early-return path.
    QuilMainActor::post([alive = std::weak_ptr<int>(alive_), completion] {
        if (!alive.expired()) completion();
    });
}

}  // namespace quil
