#include "HiveloCore/Offload/OffloadMemoryMapper.h"

#include <sys/mman.h>

namespace hivelo {
namespace {

class AnonymousMemoryMapper final : public OffloadMemoryMapper {
public:
    void* map(std::int64_t byteCount) override {
        if (byteCount <= 0) return nullptr;
        void* pointer = ::mmap(nullptr, static_cast<std::size_t>(byteCount), PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return pointer == MAP_FAILED ? nullptr : pointer;
    }

    void unmap(void* pointer, std::int64_t byteCount) override {
        // Nothing useful can be done about a refused munmap of our own mapping.
        if (pointer != nullptr && byteCount > 0) (void)::munmap(pointer, static_cast<std::size_t>(byteCount));
    }
};

}  // namespace

OffloadMemoryMapper& OffloadMemoryMapper::anonymous() {
    static AnonymousMemoryMapper mapper;
    return mapper;
}

}  // namespace hivelo
