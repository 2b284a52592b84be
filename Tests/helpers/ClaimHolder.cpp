// Holds a folder claim in a second process until told to let go.
//
//   ClaimHolder locks LOCK_FOLDER KEY   claims KEY through the lock files in LOCK_FOLDER
//
// Prints "claimed" (or "busy" when the claim could not be taken and then exits 3), waits
// until its standard input ends, releases the claim and prints "released".

#include "FolderClaim.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void waitForEndOfInput() {
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "locks") == 0) {
        sorv::FolderClaims claims(argv[2]);
        auto claim = claims.claim(argv[3]);
        if (!claim) {
            say("busy");
            return 3;
        }
        say("claimed");
        waitForEndOfInput();
        claim->release();
        say("released");
        return 0;
    }
    std::fputs("usage: ClaimHolder locks LOCK_FOLDER KEY\n", stderr);
    return 64;
}
