/*
 * Hands the arguments to the command runner and returns its exit code.
 */
#include "Cli.h"

int main(int argc, char** argv) {
    return sorv::cli::run(argc, argv);
}
