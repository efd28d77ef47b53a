/*
 * Command-line entry that prints the version, the help text or an error and then exits. The first
 * argument alone decides which.
 */
#include <cstdio>
#include <cstring>

#include "frame/RuntimeDef.h"

namespace {

void PrintHelp() {
    std::printf(
        "Quorvel %s: a paint-by-number colouring game.\n"
        "\n"
        "Usage: quorvel [options]\n"
        "  --help              show this text\n"
        "  --version           print the version\n"
        "\n"
        "What works so far: the paint model (zones, palette, fills, progress records) and its\n"
        "tests and benchmarks. The screens are being built; until they land this binary opens no\n"
        "window.\n"
        "\n"
        "Settings (environment variables, defaults built in):\n"
        "  %s, %s, %s, %s,\n"
        "  %s, %s, %s\n",
        QUORVEL_VERSION, Quorvel::Utility::RuntimeDef::ConfigUrlVar,
        Quorvel::Utility::RuntimeDef::LevelUrlVar, Quorvel::Utility::RuntimeDef::PPUrlVar,
        Quorvel::Utility::RuntimeDef::TOSUrlVar, Quorvel::Utility::RuntimeDef::UnzipInnerPwVar,
        Quorvel::Utility::RuntimeDef::UnzipOutterPwVar,
        Quorvel::Utility::RuntimeDef::ArchivePasswordVar);
}

}  // namespace

int main(int argc, char** argv) {
    // Every path through the body returns, so "--version --foo" prints the version and exits with
    // 0 without looking at --foo.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", QUORVEL_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintHelp();
            return 0;
        }
        // Goes to stderr with status 2, which lets a script tell a bad option from the successful
        // 0.
        std::fprintf(stderr, "quorvel: unknown option %s (see --help)\n", argv[i]);
        return 2;
    }
    PrintHelp();
    return 0;
}
