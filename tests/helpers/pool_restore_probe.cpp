// Restores disk pools in a process of its own, as the application does at launch, and prints
// what it mapped as one JSON object: {"active": [...], "kept": [...], "verified": [...]}.
// usage: pool_restore_probe <state folder holding disk_pools.json> [scan folder...]
#include "HiveloCore/Storage/DiskMemoryPoolService.h"
#include "HiveloCore/Storage/RAMConfigStore.h"

#include <iostream>
#include <nlohmann/json.hpp>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: pool_restore_probe <state folder> [scan folder...]\n";
        return 64;
    }
    hivelo::RAMConfigStore store{std::filesystem::path(argv[1])};
    std::vector<std::filesystem::path> scans(argv + 2, argv + argc);

    hivelo::DiskMemoryPoolService service;
    auto restored = service.restorePools(store.loadDiskPools(), scans);

    nlohmann::json out = {{"active", nlohmann::json::array()},
                          {"kept", nlohmann::json::array()},
                          {"verified", nlohmann::json::array()}};
    for (const auto& pool : restored.active) {
        out["active"].push_back(pool.toJson());
        auto report = service.verifyActivePool(pool.id);
        out["verified"].push_back(nlohmann::json{{"id", report.poolID},
                                                 {"checksumHex", report.checksumHex},
                                                 {"matched", report.matchedOriginalChecksum},
                                                 {"verifiedPages", report.verifiedPages}});
    }
    for (const auto& pool : restored.persistedToKeep) out["kept"].push_back(pool.toJson());
    store.saveDiskPools(restored.persistedToKeep);
    std::cout << out.dump() << "\n";
    return 0;
}
