/*
 * Exercises a process identity written as three parts joined by colons: boot time, pid and start
 * time. The tests take the identity of this process or of a forked child, split or rebuild its
 * text, and ask isAlive whether it still names a running process. The child test depends on its
 * order: the identity is taken while the child runs, then the same text is checked after the kill
 * and again after the child is reaped.
 */
#include "journal/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace sorv;

namespace {

// Empty parts are kept, so "a::b" gives three entries. For the last part find returns npos, and
// npos - start is still a huge count, so substr takes the rest of the text.
std::vector<std::string> parts(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        auto colon = text.find(':', start);
        out.push_back(text.substr(start, colon - start));
        if (colon == std::string::npos) return out;
        start = colon + 1;
    }
}

// A child that waits until it is killed.
pid_t startSleeper() {
    pid_t pid = fork();
    if (pid == 0) {
        // The child must never leave this loop: if it returned from fork it would carry on running
        // the tests as a second copy of the runner.
        for (;;)
            pause();
    }
    return pid;
}

char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The command name stands in parentheses and may itself hold spaces or a ')', so the last one
    // is sought; the state letter is two characters after it.
    auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

} // namespace

class ProcessIdentityTest : public ::testing::Test {};

TEST_F(ProcessIdentityTest, CurrentNamesThisProcessAndIsAlive) {
    const std::string& me = ProcessIdentity::current();
    auto p = parts(me);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], std::to_string(getpid()));
    EXPECT_NE(p[2], "0");
    EXPECT_EQ(p[0], std::to_string(ProcessIdentity::bootTime()));
    EXPECT_EQ(ProcessIdentity::identity(getpid()), me);
    EXPECT_TRUE(ProcessIdentity::isAlive(me));
    EXPECT_EQ(&ProcessIdentity::current(), &me);
}

TEST_F(ProcessIdentityTest, BootPartIsStableAndPositive) {
    auto boot = ProcessIdentity::bootTime();
    EXPECT_GT(boot, 0);
    EXPECT_EQ(ProcessIdentity::bootTime(), boot);
}

TEST_F(ProcessIdentityTest, LiveChildIsAliveOnlyUnderItsExactIdentity) {
    pid_t child = startSleeper();
    ASSERT_GT(child, 0);
    auto id = ProcessIdentity::identity(child);
    ASSERT_TRUE(id);
    EXPECT_TRUE(ProcessIdentity::isAlive(*id));
    auto p = parts(*id);
    ASSERT_EQ(p.size(), 3u);
    // Each text changes one number by 1 and keeps the live pid, so a pid that is in use is not
    // enough to count as alive.
    auto otherBoot = ProcessIdentity::format(ProcessIdentity::bootTime() + 1, child, std::stoll(p[2]));
    auto otherStart = ProcessIdentity::format(ProcessIdentity::bootTime(), child, std::stoll(p[2]) + 1);
    EXPECT_FALSE(ProcessIdentity::isAlive(otherBoot));
    EXPECT_FALSE(ProcessIdentity::isAlive(otherStart));
    // Leading plus sign and zeros in the pid still name the same process, but the text
    // no longer matches exactly.
    EXPECT_FALSE(ProcessIdentity::isAlive(p[0] + ":+" + p[1] + ":" + p[2]));

    kill(child, SIGKILL);
    // Killed but not reaped: a zombie is not alive.
    for (int i = 0; i < 200 && processState(child) != 'Z'; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // kill returns before the child has died, so the loop above polls for up to 200 times 5 ms,
    // one second.
    EXPECT_EQ(processState(child), 'Z');
    EXPECT_FALSE(ProcessIdentity::isAlive(*id));
    EXPECT_FALSE(ProcessIdentity::identity(child));

    waitpid(child, nullptr, 0);
    EXPECT_FALSE(ProcessIdentity::isAlive(*id));
    EXPECT_FALSE(ProcessIdentity::identity(child));
    EXPECT_FALSE(ProcessIdentity::startTime(child));
}

TEST_F(ProcessIdentityTest, MalformedTextsAreNotAlive) {
    auto p = parts(ProcessIdentity::current());
    // The pieces come from this running process, so each text built from them fails for its shape
    // or its pid, not because the process is gone.
    const std::vector<std::string> texts = {
        "",
        p[0] + ":" + p[1],                     // two parts
        p[0] + "::" + p[2],                    // empty middle part
        p[0] + ":x" + p[1] + ":" + p[2],       // not a number
        p[0] + ":" + p[1] + ":" + p[2] + ":1", // four parts
        p[0] + ":99999999999:" + p[2],         // pid overflows 32 bits
        p[0] + ":-" + p[1] + ":" + p[2],       // negative pid
    };
    for (const auto& t : texts)
        EXPECT_FALSE(ProcessIdentity::isAlive(t)) << t;
    EXPECT_FALSE(ProcessIdentity::identity(-1));
    EXPECT_FALSE(ProcessIdentity::identity(0));
}
