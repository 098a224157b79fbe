#pragma once
// Where an offload wave takes its memory from and gives it back to. The real mapper asks the
// kernel for private anonymous mappings; tests put a recording stand-in in its place.
#include <cstdint>

namespace hivelo {

class OffloadMemoryMapper {
public:
    virtual ~OffloadMemoryMapper() = default;

    // A private, readable and writable anonymous mapping of `byteCount` bytes (the kernel rounds
    // it up to whole pages); null when the kernel refuses.
    virtual void* map(std::int64_t byteCount) = 0;
    // Gives back a mapping made by map() with the length it was made with.
    virtual void unmap(void* pointer, std::int64_t byteCount) = 0;

    // The platform layer's private anonymous mappings, each kept until unmap() gives it back.
    // Thread-safe, shared by every engine.
    static OffloadMemoryMapper& anonymous();
};

}  // namespace hivelo
