#pragma once
#include <string>

namespace platform {

// "<PRETTY_NAME of /etc/os-release>, Linux <kernel release>", e.g. "Debian GNU/Linux 12 (bookworm), Linux 6.1.0".
std::string osDescription();

// Online processors (never below 1).
int onlineProcessorCount();

}  // namespace platform
