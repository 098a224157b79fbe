// Prints the private temporary folder this process picks, in a process of its own, since the
// choice is made once per process.
#include "platform/paths.h"

#include <cstdio>

int main() {
    std::printf("%s\n", platform::paths::privateTemporaryDirectory().c_str());
    return 0;
}
