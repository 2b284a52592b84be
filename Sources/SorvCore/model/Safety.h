#pragma once
// Verdicts on folders and on scanned items: which folders may be tidied or written to
// (`check`), why an item is left alone (`skipReason`), and the containment rule every
// path check uses (`isUnder`).
//
// Paths compare with letter case ignored (plain lower-case mapping, no normalization: on
// Linux two differently normalized names are two different files). The home folder is
// worked out afresh on every call ($HOME when set and absolute), standardized and
// resolved. Never throws; any thread may call.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sorv {

struct FileItem;
struct SorvOptions;

/// A folder's verdict: it may be tidied (`ok`), it may be tidied with a warning (`cloud`),
/// or it must not be tidied or written to (`protected_`, with the refusal).
struct FolderCheck {
    enum class Verdict { cloud, protected_ /* "protected" is a C++ keyword */, ok };

    Verdict verdict = Verdict::ok;
    std::string text; // the warning or the refusal; empty for ok

    static FolderCheck cloud(std::string warning) { return {Verdict::cloud, std::move(warning)}; }
    static FolderCheck refused(std::string refusal) { return {Verdict::protected_, std::move(refusal)}; }
    static FolderCheck ok() { return {}; }

    /// The text of a cloud or protected verdict.
    std::optional<std::string> message() const {
        return verdict == Verdict::ok ? std::nullopt : std::optional<std::string>(text);
    }
    bool isProtected() const { return verdict == Verdict::protected_; }

    bool operator==(const FolderCheck&) const = default;
};

namespace Safety {

struct SkipReason {
    std::string reason;
    bool quiet = false; // counted, not listed item by item
    bool operator==(const SkipReason&) const = default;
};

/// Folders that are never tidied themselves: they hold other people's or the system's folders.
[[nodiscard]] std::vector<std::string> exactOnly();
[[nodiscard]] const std::vector<std::string>& systemPrefixes();
/// Places inside the system prefixes that hold user data after all (temporary folders,
/// removable volumes).
[[nodiscard]] const std::vector<std::string>& allowedUnderPrivate();
/// Suffixes of a sibling that says a download is still arriving ("film.mkv.part").
[[nodiscard]] const std::vector<std::string>& inProgressSuffixes();

/// Extensions of downloads that are not finished.
[[nodiscard]] const std::unordered_set<std::string>& partialExtensions();
/// Names of files the system and desktops keep for themselves.
[[nodiscard]] const std::vector<std::string>& systemFileNames();

/// The home folder, standardized and resolved.
[[nodiscard]] std::string homeFolder();

/// Whether two paths are the same with letter case ignored.
[[nodiscard]] bool isSame(const std::string& a, const std::string& b);
/// Whether `path` is `root` or lies inside it, letter case ignored.
[[nodiscard]] bool isUnder(const std::string& path, const std::string& root);
/// `path` in the lower case that `isSame` and `isUnder` compare in. A caller judging one
/// path against many roots lowers each once and compares with `isUnderLowered`.
[[nodiscard]] std::string lowered(std::string_view path);
/// `isUnder` for a path and a root that are both already `lowered`.
[[nodiscard]] bool isUnderLowered(std::string_view lowPath, std::string_view lowRoot);
/// The path standardized, with its symbolic links resolved.
[[nodiscard]] std::string resolved(const std::string& url);

/// Holds a data folder (the journal and the "locks" of an open engine) for as long as it
/// lives: while any is held, that folder and everything in it are never tidied, never
/// written into and never chosen as a folder to tidy (`check`, `Guard::refusal`), wherever
/// the folder lies. Moving the database away from its log files would lose every undo
/// record. Any thread may make or drop one.
class OwnDataFolder {
  public:
    explicit OwnDataFolder(const std::string& folder);
    ~OwnDataFolder();
    OwnDataFolder(const OwnDataFolder&) = delete;
    OwnDataFolder& operator=(const OwnDataFolder&) = delete;

  private:
    std::string m_folder; // resolved
};

/// The data folders held now (resolved), each once.
[[nodiscard]] std::vector<std::string> ownDataFolders();

/// The app's demo folder: "Sorvane File Demo" in the session's private runtime folder
/// ($XDG_RUNTIME_DIR when set and absolute), else in "Sorvane Files" of the user's cache
/// folder ($XDG_CACHE_HOME when absolute, else ~/.cache). It may be tidied although those
/// places otherwise count as system or app data.
[[nodiscard]] std::string demoFolder();
/// Whether `path` (standardized and resolved) is the demo folder or lies inside it.
[[nodiscard]] bool isInDemoFolder(const std::string& resolvedPath);
/// The verdict on a folder the user wants to tidy or to use as a destination.
[[nodiscard]] FolderCheck check(const std::string& folder);
/// The refusal of `check` when the folder is protected; absent otherwise.
[[nodiscard]] std::optional<std::string> checkDestination(const std::string& url);

/// The paths a complete listing of the item's folder met that are named like a download
/// still arriving (`isInProgressName`); it may hold the folder's other paths too. It answers
/// the questions about an item's siblings from memory, where the disk would be asked once
/// per sibling name.
using Listed = std::unordered_set<std::string>;

/// Whether the path ends in "." and one of `inProgressSuffixes` ("film.mkv.part").
[[nodiscard]] bool isInProgressName(std::string_view path);

/// Why a scanned item is left alone, or absent when it may be tidied. `listed`, when
/// given, must hold every entry of the item's folder that `isInProgressName` names.
[[nodiscard]] std::optional<SkipReason> skipReason(const FileItem& item, const SorvOptions& options,
                                                   const Listed* listed = nullptr);

/// Whether a sibling named like the item plus ".part", ".crdownload" or ".download" exists
/// (on the disk, or in `listed` when given).
[[nodiscard]] bool hasDownloadInProgress(const std::string& url, const Listed* listed = nullptr);

} // namespace Safety
} // namespace sorv
