// quorvel-levelbuilder: the content pipeline's command line.
#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Cli.h"

int main(int argc, char** argv) {
    // Every picture takes and frees dozens of buffers of 4 to 16 MB: kept in the heap instead of
    // handed back to the kernel, they are not faulted in and zeroed afresh for the next picture.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<std::string> args(argv + 1, argv + argc);
    return Quorvel::LevelBuilder::RunCommandLine(args);
}
