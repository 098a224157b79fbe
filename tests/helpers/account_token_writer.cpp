// Saves numbered tokens, one per made-up gateway, into one shared account token folder, for tests
// of several programs updating the same token file at once.
// Usage: account_token_writer <folder> <count> <tag>
#include "QuilKit/AI/QuilCreditsAccountManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: account_token_writer <folder> <count> <tag>\n", stderr);
        return 2;
    }
    const std::string tag = argv[3];
    const long count = std::atol(argv[2]);
    int failures = 0;
    for (long i = 0; i < count; ++i) {
        const std::string gateway = "https://gw-" + tag + "-" + std::to_string(i) + ".example";
        quil::QuilCreditsAccountManager manager(std::filesystem::path(argv[1]), std::nullopt, gateway);
        if (!manager.saveToken("tok-" + tag + "-" + std::to_string(i))) ++failures;
    }
    if (failures) std::fprintf(stderr, "%d tokens were not saved\n", failures);
    return failures ? 1 : 0;
}
