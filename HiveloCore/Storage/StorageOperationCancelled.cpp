/*
 * Builds the cancellation error, describing it as "Cancelled: " plus the operation, and throws it
 * at checkpoints once a stop was requested.
 */
#include "HiveloCore/Storage/StorageOperationCancelled.h"

#include <utility>

namespace hivelo {

StorageOperationCancelled::StorageOperationCancelled(std::string operation)
    : std::runtime_error("Cancelled: " + operation), operation_(std::move(operation)) {}

void StorageOperationCancelled::throwIfRequested(const std::stop_token& stop, const std::string& operation) {
    if (stop.stop_requested()) throw StorageOperationCancelled(operation);
}

}  // namespace hivelo
