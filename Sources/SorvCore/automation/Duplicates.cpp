/*
 * Finds files with equal content by ever costlier tests: listed size, then a digest of the first
 * and last blocks, then a digest of the whole file, each run only on what the one before could not
 * tell apart. Whole-file hashing runs on worker threads that fill a shared job list under one
 * mutex, while the calling thread walks that list in order, reports progress and builds the
 * groups. Such groups can then be hashed again against their stored digest and turned into a Trash
 * plan, and both of these steps rely on `keep` being a valid index into the group's files.
 */
#include "automation/Duplicates.h"

#include "model/EngineErrors.h"
#include "model/Safety.h"
#include "platform/FileOps.h"
#include "platform/Packages.h"
#include "values/PathText.h"
#include "values/TextKey.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include <openssl/evp.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace sorv::Duplicates {

namespace {

constexpr size_t kPiece = 1 << 20;               // the most read at once, so memory stays flat
constexpr std::int64_t kSample = 4096;           // first and last block read to tell files apart cheaply
constexpr std::int64_t kWholeAtOnce = 16 * 1024; // smaller files are hashed whole straight away

// One listed file, before its facts are read.
struct Entry {
    std::string url;
    // Device and inode together identify a file, since inode numbers are unique only within one
    // file system; `find` uses the pair to spot several names of one file.
    dev_t dev;
    ino_t ino;
    nlink_t links;
    std::int64_t size;
};

// Lets a unique_ptr release the OpenSSL context on every early return.
struct MdFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Gives a descriptor the caller must close, or -1. O_NONBLOCK keeps the open from hanging when a
// pipe has taken the file's place, and the type is checked on the open descriptor, so it holds for
// what is actually read.
int openForReading(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOATIME);
    // Linux refuses O_NOATIME with EPERM for files the user does not own; those are opened again
    // without it, and their access time may then change.
    if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes the descriptor at the end of the scope. It must not be copied, as both copies would close
// the same number.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

/// SHA-256 of the whole file, as `Hashing::sha256` gives it; absent when it cannot be opened
/// or a read fails (a prefix is never taken for the whole), or when `stop` is raised.
std::optional<std::string> wholeDigest(const std::string& path, const std::atomic<bool>& stop,
                                       std::vector<unsigned char>& buffer) {
    Fd f{openForReading(path)};
    if (f.fd < 0) return std::nullopt;
    ::posix_fadvise(f.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    std::unique_ptr<EVP_MD_CTX, MdFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    // The buffer belongs to the caller, so a worker allocates its megabyte once and reuses it for
    // each file it hashes.
    buffer.resize(kPiece);
    for (;;) {
        // Asked before every piece, so a raised `stop` is noticed after at most one more read,
        // even in a huge file.
        if (stop.load(std::memory_order_relaxed)) return std::nullopt;
        ssize_t n = ::read(f.fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(n));
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), md, &len) != 1) return std::nullopt;
    return hexLower(md, len);
}

/// A digest of the first and last blocks: files whose samples differ cannot be equal.
std::optional<std::string> sampleDigest(const std::string& path, std::int64_t size) {
    Fd f{openForReading(path)};
    if (f.fd < 0) return std::nullopt;
    unsigned char buf[2 * kSample];
    size_t have = 0;
    // Appends up to `want` bytes from `at` to `buf`. False means a read error; reaching the end of
    // the file early is no failure. Head and tail are at most `kSample` each, which is what the
    // buffer holds.
    auto readAt = [&](off_t at, size_t want) {
        while (want > 0) {
            ssize_t n = ::pread(f.fd, buf + have, want, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n == 0; // a shorter file than listed: compare what there is
            have += static_cast<size_t>(n);
            at += n;
            want -= static_cast<size_t>(n);
        }
        return true;
    };
    std::int64_t head = std::min(size, kSample);
    if (!readAt(0, static_cast<size_t>(head))) return std::nullopt;
    // Starting no earlier than the end of the head keeps the two blocks from overlapping. With a
    // size of 20000 the tail is bytes 15904 to 19999; with 6000 it would start at 4096 and take
    // the remaining 1904.
    std::int64_t tailStart = std::max(head, size - kSample);
    if (!readAt(tailStart, static_cast<size_t>(size - tailStart))) return std::nullopt;
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    if (EVP_Digest(buf, have, md, &len, EVP_sha256(), nullptr) != 1) return std::nullopt;
    return hexLower(md, len);
}

// Never more threads than jobs, and never above 16: 3 jobs on 8 cores give 3 threads, no jobs give
// none. hardware_concurrency may answer 0 when it does not know, hence the lower bound of 1.
unsigned workerCount(size_t jobs) {
    unsigned hw = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<size_t>({jobs, hw, 16}));
}

/// Runs `job(i)` for i in [0, n) on several threads, in roughly ascending order.
template <class Job> void parallelFor(size_t n, Job job) {
    // The shared counter hands each index to exactly one thread. All threads are joined before the
    // function returns, so the caller can read the results without a lock. `job` must not throw,
    // because an exception leaving a thread ends the process.
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < workerCount(n); ++t)
        threads.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < n;)
                job(i);
        });
    for (auto& t : threads)
        t.join();
}

bool isHidden(const char* name) {
    return name[0] == '.';
}

// Names come in directory order, unsorted and without the hidden ones. `error` is 0 on success or
// the errno of the failed open, which tells an unreadable folder from an empty one.
std::vector<std::string> listNames(const std::string& folder, int& error) {
    std::vector<std::string> names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) {
        error = errno;
        return names;
    }
    while (dirent* e = ::readdir(d)) {
        if (std::string_view(e->d_name) == "." || std::string_view(e->d_name) == "..") continue;
        if (!isHidden(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    error = 0;
    return names;
}

/// Lists the candidate files in listing order; false when cancelled.
bool listRecursive(const std::string& folder, const IgnoreList& ignore, const IsCancelled& isCancelled,
                   std::vector<Entry>& out) {
    // One folder on the way down, with its names read in full beforehand. An explicit stack means
    // deep nesting costs heap rather than call stack, and no directory stays open while its
    // subfolders are walked.
    struct Frame {
        std::string path;
        std::vector<std::string> names;
        size_t next = 0;
    };
    int error = 0;
    std::vector<Frame> stack;
    stack.push_back({folder, listNames(folder, error)});
    if (error) return true; // a listing that cannot start finds nothing
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.names.size()) {
            stack.pop_back();
            continue;
        }
        // The path is built and `next` advanced before anything is pushed: pushing a subfolder may
        // move the frames, after which `top` must not be used.
        std::string url = path::appending(top.path, top.names[top.next++]);
        if (isCancelled()) return false;
        // An ignored folder is never entered, so everything below it is left out too.
        if (ignore.ignores(url)) continue;
        struct stat st {};
        // lstat does not follow links, so a link to a folder is not taken for a folder and cannot
        // lead the walk in circles.
        if (::lstat(url.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            // Packages are single documents: never entered, never compared.
            if (Packages::isPackage(url)) continue;
            std::vector<std::string> names = listNames(url, error);
            if (!error) stack.push_back({url, std::move(names)}); // unreadable folders are passed over
            continue;
        }
        if (S_ISLNK(st.st_mode)) continue;
        out.push_back({url, st.st_dev, st.st_ino, st.st_nlink, static_cast<std::int64_t>(st.st_size)});
    }
    return true;
}

void listFlat(const std::string& folder, const IgnoreList& ignore, std::vector<Entry>& out) {
    int error = 0;
    std::vector<std::string> names = listNames(folder, error);
    if (error) throw fileErrorFromErrno(error, folder, FileAccess::read);
    for (const auto& name : names) {
        std::string url = path::appending(folder, name);
        if (ignore.ignores(url)) continue;
        struct stat st {};
        // Packages are folders on disk, so the directory test leaves them out here without asking
        // `Packages`.
        if (::lstat(url.c_str(), &st) != 0 || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) continue;
        out.push_back({url, st.st_dev, st.st_ino, st.st_nlink, static_cast<std::int64_t>(st.st_size)});
    }
}

/// User-perceived characters (grapheme clusters) of a text.
size_t characterCount(const std::string& text) {
    UErrorCode status = U_ZERO_ERROR;
    // Each thread keeps its own iterator, since it holds a text and a position and is costly to
    // create for every path. If it cannot be created, the byte count stands in.
    thread_local std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (!it) return text.size();
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    it->setText(u);
    size_t n = 0;
    // Each step moves to the next boundary, so the number of steps is the number of characters: an
    // “e” followed by a combining accent counts as 1, an empty text as 0.
    for (int32_t p = it->next(); p != icu::BreakIterator::DONE; p = it->next())
        ++n;
    return n;
}

// True for an optional sign followed by ASCII digits only, with a value that fits 64 bits: “+12”
// and “007” pass, while “-”, “1a” and 9223372036854775808 do not.
bool parsesAsInt64(std::string_view s) {
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        if (s.size() == 1) return false;
    }
    std::string_view digits = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? s.substr(1) : s;
    if (digits.empty()) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    std::int64_t v = 0;
    // from_chars takes a leading minus but not a plus, so the plus is stepped over.
    const char* begin = s.data() + (s[0] == '+' ? 1 : 0);
    auto r = std::from_chars(begin, s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::optional<std::string> digestNow(const std::string& path) {
    static const std::atomic<bool> never{false};
    std::vector<unsigned char> buffer;
    return wholeDigest(path, never, buffer);
}

} // namespace

const Uuid& ruleID() {
    // The parse result is dereferenced unchecked, so the text must remain a valid UUID.
    static const Uuid id = *Uuid::parse("3C5E92A7-0000-4000-8000-D0B1E0000001");
    return id;
}

bool looksLikeCopy(const FileItem& file) {
    // The marks below are compared with the lowered name, so they have to be written in lower case
    // themselves.
    const std::string base = TextKey::lower(file.baseName());
    for (const char* mark : {" copy", "(1)", "(2)", "(3)", " - copy", "copy of"})
        if (base.find(mark) != std::string::npos) return true;
    // Finds the last word between spaces. Empty stretches are passed over, so “img 12 ” with a
    // trailing space still ends in “12”. The view points into `base`, which must not change while
    // it is used.
    std::string_view last;
    size_t start = 0;
    while (start <= base.size()) {
        size_t space = base.find(' ', start);
        if (space == std::string::npos) space = base.size();
        if (space > start) last = std::string_view(base).substr(start, space - start);
        start = space + 1;
    }
    // A number counts only as a separate last word: “IMG 1234” reads like a copy, while “1234” and
    // “IMG1234” do not.
    return !last.empty() && parsesAsInt64(last) && base.find(' ') != std::string::npos;
}

int suggestedKeeper(const std::vector<FileItem>& files) {
    if (files.empty()) return 0;
    std::vector<int> order(files.size());
    std::iota(order.begin(), order.end(), 0);
    // Both traits are worked out once per file, as the sort would otherwise recompute them at
    // every comparison.
    std::vector<bool> copy(files.size());
    std::vector<size_t> length(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        copy[i] = looksLikeCopy(files[i]);
        length[i] = characterCount(files[i].url);
    }
    // Sorts indexes rather than files, so the front is directly the answer, and stability leaves
    // full ties to the earliest file. The name comes first: “a copy” from 2019 loses to “a” from
    // 2021. Two missing dates are equal and fall through to the path length.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (copy[a] != copy[b]) return !copy[a];
        const auto& da = files[a].dateCreated;
        const auto& db = files[b].dateCreated;
        if (da != db) {
            if (!da) return false; // a missing date counts as the far future
            if (!db) return true;
            return *da < *db;
        }
        return length[a] < length[b];
    });
    return order.front();
}

std::vector<DuplicateGroup> find(const std::string& folder, bool recursive, std::int64_t minSize,
                                 const IgnoreList& ignore, const Progress& progress,
                                 const IsCancelled& isCancelled) {
    FolderCheck verdict = Safety::check(folder);
    if (verdict.isProtected()) throw SorvError::protectedFolder(verdict.message().value_or(""));
    progress("Listing files…");

    std::vector<Entry> listed;
    if (recursive) {
        if (!listRecursive(folder, ignore, isCancelled, listed)) return {};
    } else {
        listFlat(folder, ignore, listed);
    }

    // Two names of one file free nothing when one goes: the first name found stands for it.
    {
        // Must run before sizes are counted, or two names of one file would make its size look
        // shared. Files with a single link skip the set.
        std::set<std::pair<dev_t, ino_t>> seen;
        std::vector<Entry> distinct;
        distinct.reserve(listed.size());
        for (auto& e : listed)
            if (e.links < 2 || seen.insert({e.dev, e.ino}).second) distinct.push_back(std::move(e));
        listed.swap(distinct);
    }

    // Facts are read only for files whose listed size another file shares.
    std::unordered_map<std::int64_t, int> sizeCount;
    for (const auto& e : listed)
        ++sizeCount[e.size];
    std::vector<std::string> candidates;
    for (const auto& e : listed)
        if (sizeCount[e.size] >= 2 && e.size >= minSize) candidates.push_back(e.url);
    std::vector<std::optional<FileItem>> facts = FileItem::readAll(candidates);

    // Buckets of eligible files by size, in the order their first file was listed.
    std::vector<std::int64_t> bucketOrder;
    std::unordered_map<std::int64_t, std::vector<FileItem>> buckets;
    const SorvOptions defaults;
    for (auto& item : facts) {
        // The size and type tests are repeated on the fresh facts, because a file may have changed
        // or vanished since it was listed. Buckets use the fresh size as well.
        if (!item || item->isDirectory || item->isSymlink || item->size < minSize) continue;
        if (Safety::skipReason(*item, defaults)) continue;
        auto [it, fresh] = buckets.try_emplace(item->size);
        if (fresh) bucketOrder.push_back(item->size);
        it->second.push_back(std::move(*item));
    }
    // Only the order list is pruned. Lone files stay in `buckets`, but nothing visits them, as
    // every later loop goes through `bucketOrder`.
    std::erase_if(bucketOrder, [&](std::int64_t size) { return buckets[size].size() < 2; });

    // Every compared file in reporting order.
    struct Job {
        // Points into the vectors in `buckets`, which must therefore not grow, shrink or be moved
        // from until the workers have ended.
        const FileItem* file;
        std::int64_t size;
        bool needsDigest = false;
        std::optional<std::string> digest;
    };
    // Files of one size lie next to each other, in the order of `bucketOrder`. The loops below
    // depend on this: `i` is the first job of a bucket and `n` its length.
    std::vector<Job> jobs;
    for (auto size : bucketOrder)
        for (const auto& f : buckets[size])
            jobs.push_back({&f, size, false, std::nullopt});
    const size_t total = jobs.size();

    // Cheap first pass: within a size, a file whose first and last blocks match no other
    // file's cannot have a twin, and is never read whole.
    {
        // Each thread writes only its own element, so no lock is needed.
        std::vector<std::optional<std::string>> samples(jobs.size());
        parallelFor(jobs.size(), [&](size_t i) {
            if (jobs[i].size > kWholeAtOnce) samples[i] = sampleDigest(jobs[i].file->url, jobs[i].size);
        });
        for (size_t b = 0, i = 0; b < bucketOrder.size(); ++b) {
            size_t n = buckets[bucketOrder[b]].size();
            // Counted afresh for each size, since equal samples in files of different sizes mean
            // nothing. With samples A, A and B the first two files go on to a full digest and the
            // third is done. A file whose sample could not be read is left out.
            std::unordered_map<std::string, int> seen;
            for (size_t k = i; k < i + n; ++k)
                if (samples[k]) ++seen[*samples[k]];
            for (size_t k = i; k < i + n; ++k)
                jobs[k].needsDigest = jobs[k].size <= kWholeAtOnce || (samples[k] && seen[*samples[k]] >= 2);
            i += n;
        }
    }

    // Whole-file digests on several threads, ahead of the reporting thread.
    std::vector<size_t> work;
    for (size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].needsDigest) work.push_back(i);
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable ready;
    // Kept apart from the digest, as an absent digest may also mean that the file was hashed and
    // failed.
    std::vector<char> finished(jobs.size(), 0);
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < workerCount(work.size()); ++t)
        workers.emplace_back([&] {
            std::vector<unsigned char> buffer;
            for (size_t w; (w = next.fetch_add(1)) < work.size() && !stop;) {
                size_t i = work[w];
                auto digest = wholeDigest(jobs[i].file->url, stop, buffer);
                // Hashing happens outside the lock. Digest and flag are set together under it, so
                // the waiting thread never sees one without the other.
                std::lock_guard lock(mutex);
                jobs[i].digest = std::move(digest);
                finished[i] = 1;
                ready.notify_all();
            }
        });
    // Stops and joins the workers however `find` is left: at its end, on cancelling or by an
    // exception from a callback. Destroying a running thread would end the process. It is declared
    // after everything the workers use, so it is destroyed before any of that.
    struct JoinAll {
        std::vector<std::thread>& threads;
        std::atomic<bool>& stop;
        ~JoinAll() {
            stop = true;
            for (auto& t : threads)
                t.join();
        }
    } joinAll{workers, stop};

    std::vector<DuplicateGroup> groups;
    for (size_t b = 0, i = 0; b < bucketOrder.size(); ++b) {
        const std::int64_t size = bucketOrder[b];
        const size_t n = buckets[size].size();
        std::map<std::string, std::vector<FileItem>> byHash;
        // `byHash` sorts by digest; this keeps the order in which the digests first appeared, so
        // that groups with equal waste come out in listing order.
        std::vector<std::string> hashOrder;
        for (size_t k = i; k < i + n; ++k) {
            if (isCancelled()) return {};
            progress("Comparing " + std::to_string(k + 1) + " of " + std::to_string(total) + ": " +
                     jobs[k].file->name);
            if (!jobs[k].needsDigest) continue;
            std::optional<std::string> digest;
            {
                std::unique_lock lock(mutex);
                // Cannot wait forever: every job that needs a digest is in `work`, and its worker
                // sets the flag on failure too. Work is handed out in this same order, which keeps
                // the waits short.
                ready.wait(lock, [&] { return finished[k] != 0; });
                digest = jobs[k].digest;
            }
            if (!digest) continue;
            auto [it, fresh] = byHash.try_emplace(*digest);
            if (fresh) hashOrder.push_back(*digest);
            it->second.push_back(*jobs[k].file);
        }
        i += n;
        for (const auto& h : hashOrder) {
            auto& files = byHash[h];
            if (files.size() < 2) continue;
            std::vector<std::pair<std::string, size_t>> keys;
            for (size_t f = 0; f < files.size(); ++f)
                keys.emplace_back(TextKey::nfc(files[f].url), f);
            std::stable_sort(keys.begin(), keys.end()); // UTF-8 byte order is scalar order
            std::vector<FileItem> sorted;
            for (const auto& [key, f] : keys)
                sorted.push_back(std::move(files[f]));
            // Chosen after sorting, because the index refers to the sorted list and full ties go
            // to the first path in it.
            int keep = suggestedKeeper(sorted);
            groups.push_back(DuplicateGroup{h, size, std::move(sorted), keep});
        }
    }
    // Three copies of 10 MB waste 20 MB and so come before two copies of 15 MB, which waste 15 MB.
    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.wasted() > b.wasted();
    });
    return groups;
}

Revalidated revalidated(const std::vector<DuplicateGroup>& groups) {
    Revalidated out;
    for (const auto& g : groups) {
        if (g.keep < 0 || g.keep >= static_cast<int>(g.files.size())) continue;
        const FileItem& kept = g.files[static_cast<size_t>(g.keep)];
        auto keptDigest = digestNow(kept.url);
        // The kept copy is checked first, since without it removing the others could lose the
        // content. In a group of four, all 3 others then count as dropped and are not even read.
        if (!keptDigest || *keptDigest != g.hash) {
            out.dropped += static_cast<int>(g.files.size()) - 1;
            continue;
        }
        // The kept copy goes in first, which is why the new group's `keep` is 0 whatever it was
        // before.
        std::vector<FileItem> files{kept};
        for (size_t i = 0; i < g.files.size(); ++i) {
            if (static_cast<int>(i) == g.keep) continue;
            auto d = digestNow(g.files[i].url);
            if (!d || *d != g.hash) {
                ++out.dropped;
                continue;
            }
            files.push_back(g.files[i]);
        }
        if (files.size() >= 2) out.groups.push_back(DuplicateGroup{g.hash, g.size, std::move(files), 0});
    }
    return out;
}

Plan plan(const std::vector<DuplicateGroup>& groups, const std::string& folder) {
    Plan p;
    p.profileName = "Duplicates in " + path::lastComponent(folder);
    p.source = folder;
    p.root = folder;
    p.createdAt = DateTime::now();
    for (const auto& g : groups) {
        if (g.keep < 0 || g.keep >= static_cast<int>(g.files.size())) continue;
        const FileItem& kept = g.files[static_cast<size_t>(g.keep)];
        const std::string note = "same as “" + kept.name + "” in " +
                                 Planner::display(path::deletingLastComponent(kept.url), folder);
        for (size_t i = 0; i < g.files.size(); ++i) {
            // The kept copy never becomes an item, so a group of n files adds n - 1 items to the
            // plan.
            if (static_cast<int>(i) == g.keep) continue;
            PlanItem item;
            item.item = g.files[i];
            item.ruleID = ruleID();
            item.ruleName = "Duplicates";
            item.trash = true;
            item.include = true;
            item.group = "";
            item.note = note;
            p.items.push_back(std::move(item));
        }
    }
    return p;
}

} // namespace sorv::Duplicates
