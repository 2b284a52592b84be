#pragma once
// The command-line program as a function, so tests can drive it.

#include <string>

namespace sorv::cli {

/// Runs one invocation and gives its exit status: 0 success (also the usage text, nothing to
/// tidy, a declined tidy), 1 any failure (its message on standard error), 2 a tidy or undo
/// that ran with at least one item failing.
int run(int argc, char** argv);

/// The usage text, without a line end after its last line.
std::string usageText();

} // namespace sorv::cli
