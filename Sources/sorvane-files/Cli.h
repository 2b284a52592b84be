#pragma once
// The command-line program as a function, so tests can drive it.

namespace sorv::cli {

/// Runs one invocation and gives its exit status (0, 1 or 2).
int run(int argc, char** argv);

} // namespace sorv::cli
