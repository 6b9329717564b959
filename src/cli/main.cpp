#include <unistd.h>

#include <iostream>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return vorlan::cli::runVorlan(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}
