/*
 * Pins the exact identity text that ItemChecks::identityOf builds from a statx result. The test
 * fills the structures by hand, which allows inode numbers and times that would be hard to get
 * from real files.
 */
#include "platform/ItemChecks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace sorv;

namespace {

// Builds the status of an imaginary item on device 8:3 with a size of 5.
struct statx status(unsigned mode, std::uint64_t inode, bool withBirth) {
    struct statx sx {};
    // The mask tells which fields are valid. Without STATX_BTIME the birth time must not be used,
    // and the text falls back: a file gets "m" and its modification time, a folder ends after its
    // type letter.
    sx.stx_mask = STATX_BASIC_STATS | (withBirth ? STATX_BTIME : 0u);
    sx.stx_mode = static_cast<std::uint16_t>(mode);
    sx.stx_dev_major = 8;
    sx.stx_dev_minor = 3;
    sx.stx_ino = inode;
    sx.stx_size = 5;
    return sx;
}

} // namespace

// Identities recorded by one version are compared by the next, so the text is fixed to the
// byte: numbers in decimal, times as seconds and nine digits of nanoseconds.
TEST(ItemChecksTest, IdentityTextsAreWrittenExactly) {
    const std::string device = std::to_string(static_cast<unsigned long long>(makedev(8, 3)));
    struct Case {
        const char* what;
        struct statx sx;
        std::string id;
    };
    // The structure is taken by value, so each row changes its own copy.
    auto born = [](struct statx sx, long long seconds, unsigned nanos) {
        sx.stx_btime.tv_sec = seconds;
        sx.stx_btime.tv_nsec = nanos;
        return sx;
    };
    auto modified = [](struct statx sx, long long seconds, unsigned nanos) {
        sx.stx_mtime.tv_sec = seconds;
        sx.stx_mtime.tv_nsec = nanos;
        return sx;
    };
    const Case cases[] = {
        {"file with a birth time", born(status(S_IFREG | 0644, 42, true), 1766836800, 7),
         device + ":42:f:1766836800.000000007"},
        {"all nine digits", born(status(S_IFDIR | 0755, 18446744073709551615ull, true), 1, 999999999),
         device + ":18446744073709551615:d:1.999999999"},
        {"no nanoseconds", born(status(S_IFLNK | 0777, 0, true), 0, 0), device + ":0:l:0.000000000"},
        {"before 1970", born(status(S_IFIFO | 0600, 9, true), -5, 120), device + ":9:p:-5.000000120"},
        // Nothing at this path: no generation number, so a file keeps its modification time.
        {"file without birth or generation", modified(status(S_IFREG | 0644, 77, false), 1700000000, 1500),
         device + ":77:f:m1700000000.000001500"},
        {"folder without birth or generation", modified(status(S_IFDIR | 0755, 78, false), 1700000000, 1),
         device + ":78:d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ItemChecks::Identity identity = ItemChecks::identityOf(c.sx, "/nonexistent/sorvane-item");
        EXPECT_EQ(identity.id, c.id);
        // Every status carries a size of 5, but it is reported for regular files alone.
        EXPECT_EQ(identity.size, S_ISREG(c.sx.stx_mode) ? std::optional<std::int64_t>(5) : std::nullopt);
    }
}
