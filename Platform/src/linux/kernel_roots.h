#pragma once
#include <filesystem>

namespace platform {

// Where the Linux backends read: the real roots except in tests that lay out a fixture tree.
struct KernelRoots {
    std::filesystem::path proc{"/proc"};
    std::filesystem::path sys{"/sys"};
    std::filesystem::path dev{"/dev"};
};

}  // namespace platform
