#include "HiveloCore/Offload/OffloadMemoryMapper.h"

#include "platform/data_files.h"

#include <map>
#include <memory>
#include <mutex>
#include <system_error>

namespace hivelo {
namespace {

// Keeps each mapping of the platform layer by its address until it is given back.
class AnonymousMemoryMapper final : public OffloadMemoryMapper {
public:
    void* map(std::int64_t byteCount) override {
        if (byteCount <= 0) return nullptr;
        std::unique_ptr<platform::MemoryMapping> mapping;
        try {
            mapping = platform::dataFiles().mapAnonymous(byteCount);
        } catch (const std::system_error&) {
            return nullptr;
        }
        void* pointer = mapping->data();
        std::lock_guard lock(mutex_);
        mappings_.emplace(pointer, std::move(mapping));
        return pointer;
    }

    void unmap(void* pointer, std::int64_t /*byteCount*/) override {
        std::unique_ptr<platform::MemoryMapping> mapping;
        {
            std::lock_guard lock(mutex_);
            auto found = mappings_.find(pointer);
            if (found == mappings_.end()) return;
            mapping = std::move(found->second);
            mappings_.erase(found);
        }
        // Unmapped here, outside the lock: giving back gigabytes takes a while.
    }

private:
    std::mutex mutex_;
    std::map<void*, std::unique_ptr<platform::MemoryMapping>> mappings_;
};

}  // namespace

OffloadMemoryMapper& OffloadMemoryMapper::anonymous() {
    static AnonymousMemoryMapper mapper;
    return mapper;
}

}  // namespace hivelo
