// Runs a tidy (every file of SOURCE moved into TARGET) or an undo of the newest run, and
// kills itself with SIGKILL at operation N, as a crash or a power cut would end it.
// Usage: crash_tidy tidy DATA SOURCE TARGET N [trash]
//        crash_tidy undo DATA N
// With "trash", the kill comes as the N-th original is about to go to the Trash after its
// copy on another disk is in place. N = 0 never kills.
#include "engine/Executor.h"
#include "engine/Undoer.h"
#include "journal/Store.h"
#include "model/FileItem.h"
#include "platform/Trash.h"
#include "values/PathText.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>

using namespace sorv;

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string mode = argv[1];
    Store store(argv[2]);
    if (mode == "undo") {
        const int killAt = std::atoi(argv[3]);
        Undoer undoer(store);
        const auto runs = store.runs(1);
        if (runs.empty()) return 3;
        const auto outcome = undoer.undo(runs.front().id, std::nullopt, false, [&](int done, int) {
            if (done == killAt) std::raise(SIGKILL);
        });
        return outcome.problems.empty() ? 0 : 1;
    }
    if (argc < 6) return 2;
    const std::string source = argv[3], target = argv[4];
    const int killAt = std::atoi(argv[5]);
    const bool atTrash = argc > 6 && std::string(argv[6]) == "trash";
    Plan plan;
    plan.profileName = "Crash";
    plan.source = source;
    plan.root = target;
    DIR* d = opendir(source.c_str());
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        PlanItem pi;
        pi.item = FileItem::read(path::appending(source, name)).value();
        pi.ruleName = "Everything";
        pi.moveTo = path::appending(target, name);
        plan.items.push_back(pi);
    }
    closedir(d);
    Executor executor(store);
    int trashed = 0;
    if (atTrash)
        executor.trashItem = [&](const std::string& p) -> std::optional<std::string> {
            if (++trashed == killAt) std::raise(SIGKILL);
            return Trash::trashItem(p);
        };
    const auto outcome = executor.run(plan, RunTrigger::cli, [&](const RunProgress& r) {
        if (!atTrash && r.done == killAt) std::raise(SIGKILL);
    });
    for (const auto& e : outcome.errors)
        std::fprintf(stderr, "%s: %s\n", e.path.c_str(), e.message.c_str());
    return outcome.errors.empty() ? 0 : 1;
}
