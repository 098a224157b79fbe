#pragma once
#include "platform/private_files.h"

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The checks on an opened file's status, apart so they can be tested with made-up values.
PrivateFileVerdict checkPrivateFileStatus(const struct stat& status, uid_t expectedOwner,
                                          std::size_t maxBytes = kPrivateFileMaxBytes);

}  // namespace platform
