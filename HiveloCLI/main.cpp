// hivelo-cli: the headless memory tool. All behaviour lives in HiveloCLI.
#include "HiveloCLI/HiveloCLI.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    const int status = hivelo::HiveloCLI::main(arguments, std::cout, std::cerr);
    std::cout.flush();
    return status;
}
