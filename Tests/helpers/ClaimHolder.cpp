// A second process for claim and journal tests. It holds something until its standard
// input ends (or until it is killed):
//
//   ClaimHolder locks LOCK_FOLDER KEY     the claim of KEY through the lock files there
//   ClaimHolder claim DATA FOLDER         the facade's claim of FOLDER
//   ClaimHolder tidy DATA FOLDER N        tidies the stored setup of FOLDER and stops while
//                                         operation N runs (the run stays "running")
//   ClaimHolder undo DATA RUN N           undoes the run and stops at operation N (the run
//                                         stays "undoing")
//
// It prints "claimed", "at N" or "busy" (then exits 3), and "released" once its input ends
// and it has let go. Errors go to standard error with status 1.

#include "engine/FolderClaim.h"
#include "facade/Sorvane.h"
#include "values/PathText.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void waitForEndOfInput() {
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
}

int locks(const char* lockFolder, const char* key) {
    sorv::FolderClaims claims(lockFolder);
    auto claim = claims.claim(key);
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

int claim(const char* data, const char* folder) {
    sorv::Sorvane engine(data);
    auto claim = engine.claim(sorv::Sorvane::claimKey(folder));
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

int tidy(const char* data, const char* folder, int stopAt) {
    sorv::Sorvane engine(data);
    for (const sorv::Profile& profile : engine.store().profiles()) {
        if (sorv::path::standardize(profile.sourceURL()) != sorv::path::standardize(folder)) continue;
        const sorv::Plan plan = engine.preview(profile, sorv::RunTrigger::manual);
        (void)engine.tidy(plan, sorv::RunTrigger::cli, [&](const sorv::RunProgress& p) {
            if (p.done != stopAt) return;
            say("at " + std::to_string(stopAt));
            waitForEndOfInput();
        });
        say("released");
        return 0;
    }
    std::fputs("no stored setup of that folder\n", stderr);
    return 1;
}

int undo(const char* data, const char* runID, int stopAt) {
    sorv::Sorvane engine(data);
    (void)engine.undo(runID, std::nullopt, false, [&](int done, int) {
        if (done != stopAt) return;
        say("at " + std::to_string(stopAt));
        waitForEndOfInput();
    });
    say("released");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (argc == 4 && mode == "locks") return locks(argv[2], argv[3]);
        if (argc == 4 && mode == "claim") return claim(argv[2], argv[3]);
        if (argc == 5 && mode == "tidy") return tidy(argv[2], argv[3], std::atoi(argv[4]));
        if (argc == 5 && mode == "undo") return undo(argv[2], argv[3], std::atoi(argv[4]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fputs(
        "usage: ClaimHolder locks LOCKS KEY | claim DATA FOLDER | tidy DATA FOLDER N | undo DATA RUN N\n",
        stderr);
    return 64;
}
