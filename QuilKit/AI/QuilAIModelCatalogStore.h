#pragma once
// The AI model catalogue as the views see it: the catalogue document, its sync metadata, the
// models the local servers reported and whether a refresh runs. It starts with the built-in
// catalogue and changes only through refresh(), which shows the cached catalogue at once, then
// the synced one, then the local models.
//
// Main actor only: every member is called there and every change is made and announced there.
// The registry's calls run on threads the store owns; their results come back through the
// main-actor hook, and only while the store lives.
#include "QuilKit/AI/QuilAIDiscoveredLocalModel.h"
#include "QuilKit/AI/QuilAIModelCatalogDocument.h"
#include "QuilKit/AI/QuilAIModelRegistry.h"
#include "QuilKit/AI/QuilAIModelSyncMeta.h"
#include "QuilKit/AI/QuilBackgroundTasks.h"
#include "QuilKit/Foundation/QuilObservable.h"

#include <functional>
#include <memory>
#include <vector>

namespace quil {

class QuilAIModelCatalogStore {
public:
    using Completion = std::function<void()>;

    // The process-wide store over QuilAIModelRegistry::shared(), made on first use.
    static QuilAIModelCatalogStore& shared();

    // Reads the built-in catalogue; no request is made.
    explicit QuilAIModelCatalogStore(QuilAIModelRegistry& registry);
    // Stops and joins the calls still running; their results are dropped.
    ~QuilAIModelCatalogStore();
    QuilAIModelCatalogStore(const QuilAIModelCatalogStore&) = delete;
    QuilAIModelCatalogStore& operator=(const QuilAIModelCatalogStore&) = delete;

    // --- Published state (written only by the store) ------------------------------------------

    QuilObjectWillChange objectWillChange;
    QuilPublished<QuilAIModelCatalogStore, QuilAIModelCatalogDocument> document;
    // Until the first refresh: origin bundled, the built-in catalogue address as its source.
    QuilPublished<QuilAIModelCatalogStore, QuilAIModelSyncMeta> meta;
    QuilPublished<QuilAIModelCatalogStore, std::vector<QuilAIDiscoveredLocalModel>> discoveredLocalModels{
        objectWillChange, {}};
    QuilPublished<QuilAIModelCatalogStore, bool> isSyncing{objectWillChange, false};

    // Publishes the registry's current catalogue, then the result of its sync (`force` asks the
    // website whatever the time-to-live), then, with `discoverLocal`, the models of the local
    // Ollama and LM Studio servers (otherwise the earlier list stays). A call while a refresh
    // runs does nothing; its completion runs at once. Completions run on the main actor.
    void refresh(bool force, bool discoverLocal, Completion completion = {});

private:
    template <class T>
    void perform(std::function<T(std::stop_token)> work, std::function<void(T)> then, Completion completion);
    void finish(const Completion& completion);

    QuilAIModelRegistry& registry_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    // Last member: its threads are joined before the rest of the store goes.
    QuilBackgroundTasks tasks_;
};

}  // namespace quil
