// quorvel-levelbuilder: the content pipeline's command line.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return Quorvel::LevelBuilder::RunCommandLine(args);
}
