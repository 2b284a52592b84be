/*
 * Previews a tidy, carries it out or undoes one from the terminal. Preview and tidy get their plan
 * from the same helper, and the tidy hands that same plan to the engine, so the list shown before
 * the question is the list that runs. Undo works from a run id in the journal instead. The exit
 * code is 0 when the command went through and 2 when some items failed; other failures go through
 * fail(), and the code after those calls relies on it not returning.
 */
#include "CliCommands.h"
#include "CliOutput.h"

#include "facade/Sorvane.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <cstdio>
#include <unistd.h>

namespace sorv::cli {

namespace {

// A group of 230 items prints 200 lines and then "… and 30 more".
constexpr size_t kItemLinesPerGroup = 200;
// The list stops here without a closing line; its heading still gives the full count.
constexpr size_t kSkippedLines = 50;
constexpr size_t kErrorLines = 20;

// A missing operand is passed on as an empty optional, which leaves the choice of setup to
// resolveProfile().
Plan previewOf(const Context& context) {
    const Profile profile = resolveProfile(context, context.operand());
    return context.engine.preview(profile, RunTrigger::manual);
}

} // namespace

// Text taken from the plan passes through escaped() before it is printed, because file names can
// hold control characters.
void show(const Plan& plan) {
    if (plan.warning) printLine("\u26a0\ufe0f  " + escaped(*plan.warning));
    for (const auto& [name, items] : plan.groupedItems()) {
        printLine("");
        printLine(escaped(name) + " (" + std::to_string(items.size()) + ")");
        for (size_t i = 0; i < items.size() && i < kItemLinesPerGroup; ++i) {
            const PlanItem& item = *items[i];
            std::string line = "  " + escaped(item.item.name) + "  " + escaped(item.describe(plan.root));
            if (item.note) line += "  [" + escaped(*item.note) + "]";
            printLine(line);
        }
        if (items.size() > kItemLinesPerGroup)
            printLine("  \u2026 and " + std::to_string(items.size() - kItemLinesPerGroup) + " more");
    }
    if (!plan.skipped.empty()) {
        printLine("");
        printLine("Left alone (" + std::to_string(plan.skipped.size()) + ")");
        for (size_t i = 0; i < plan.skipped.size() && i < kSkippedLines; ++i) {
            const SkippedItem& s = plan.skipped[i];
            printLine("  " + escaped(path::lastComponent(s.url)) + ": " + escaped(s.reason));
        }
    }
    std::string summary = std::to_string(plan.includedCount()) + " to tidy";
    // Zero counts are left out: 3 included, 1 destructive and 2 recent give "3 to tidy · 1 to the
    // Trash · 2 new, left for now".
    const auto part = [&](int count, const char* text) {
        if (count > 0) summary += " \u00b7 " + std::to_string(count) + text;
    };
    part(plan.destructiveCount(), " to the Trash");
    part(plan.unmatched, " with no rule");
    part(plan.leftRecent, " new, left for now");
    part(plan.alreadyInPlace, " already in place");
    printLine("");
    printLine(summary);
}

int previewCommand(const Context& context) {
    show(previewOf(context));
    return 0;
}

int tidyCommand(const Context& context) {
    const Plan plan = previewOf(context);
    // Comes before the question, so an empty plan ends with 0 even without --yes or a terminal.
    if (plan.includedCount() == 0) {
        show(plan);
        printLine("Nothing to tidy.");
        return 0;
    }
    if (!context.invocation.yes) {
        show(plan);
        // With standard input redirected nobody can answer, so the command stops instead of taking
        // piped text for a yes.
        if (::isatty(0) != 1) fail("Add --yes to tidy without being asked.");
        if (!confirm("\nTidy " + Plural::of(plan.includedCount(), "item") + "? [y/N] ")) {
            printLine("Nothing changed.");
            return 0;
        }
    }
    // Sends out buffered lines now, so that they don't surface in the middle of the progress or
    // after it.
    std::fflush(stdout);
    ProgressDisplay display;
    const RunOutcome outcome = context.engine.tidy(
        plan, RunTrigger::cli, [&](const RunProgress& p) { display.update(p.done, p.total); });
    display.finish();
    if (outcome.journalError) {
        // The journal does not hold the whole run yet, so it has no summary to give.
        printLine("Undo with: sorvane-files undo " + escaped(outcome.run.id));
        fail(escaped(*outcome.journalError));
    }

    printLine(escaped(outcome.run.summary()));
    for (size_t i = 0; i < outcome.errors.size() && i < kErrorLines; ++i) {
        const RunOutcome::Error& error = outcome.errors[i];
        printLine("  \u2717 " + shown(error.path) + ": " + escaped(error.message));
    }
    const std::string undoHint = "Undo with: sorvane-files undo " + escaped(outcome.run.id);
    printLine(undoHint);
    // The run happened: when its report was lost, the way back goes to standard error.
    if (const auto problem = outputFailure()) fail(*problem + "\n" + undoHint);
    return outcome.errors.empty() ? 0 : 2;
}

int undoCommand(const Context& context) {
    const std::optional<std::string> word = context.operand();
    if (!word) fail("Say which tidy: a run id from `sorvane-files history`, or `last`.");
    const auto noSuchTidy = [&] { fail("No tidy \u201c" + escaped(*word) + "\u201d to undo."); };

    std::string runID = *word;
    if (*word == "last") {
        runID.clear();
        // "last" means the first undoable run among the records runs(20) returns; if none
        // qualifies, runID stays empty and the command fails below.
        for (const RunRecord& run : context.engine.store().checked().runs(20)) {
            if (run.canUndo()) {
                runID = run.id;
                break;
            }
        }
        if (runID.empty()) noSuchTidy();
    }
    if (!context.engine.store().checked().run(runID)) noSuchTidy();

    const bool rename = context.invocation.rename;
    const UndoOutcome outcome = context.engine.undo(runID, std::nullopt, rename);
    // Nothing was put back when the undo could not even be recorded: that is a failure.
    if (outcome.error) fail(*outcome.error);

    // An undo whose results the journal would not take failed, whatever it put back.
    if (!outcome.journalError) printLine(escaped(outcome.summary()));
    bool clash = false;
    for (const UndoProblem& problem : outcome.problems) {
        printLine("  \u2717 " + shown(problem.op.src) + ": " + escaped(problem.message));
        // The clash is recognised by the wording of the message. If that phrase changes where it
        // is written, the --rename hint silently stops appearing.
        if (problem.message.find("already in the original folder") != std::string::npos) clash = true;
    }
    if (clash && !rename) printLine("Run again with --rename to put those back with new names.");
    // Held back until the problems are listed, since nothing after fail() would be printed.
    if (outcome.journalError) fail(escaped(outcome.summary()));
    return outcome.problems.empty() ? 0 : 2;
}

} // namespace sorv::cli
