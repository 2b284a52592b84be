#pragma once
// The facts of one item on disk (a file, a folder, a package or a link), read once and
// kept as a snapshot. Every decision the system takes about an item is taken on this
// record: skip reasons, rule matching, planning, undo checks.
//
// Reading never throws: an item that cannot be read at all is absent, a single fact that
// cannot be read takes its fallback (false, 0, absent, empty). The record is never
// refreshed; a caller that needs current facts reads the item again.
//
// Linux file names are bytes. A record keeps the name and path exactly as the file system
// gave them, never repaired; `hasTextSafeNames()` tells whether they (and the tags) can
// enter JSON, the journal or the interface. An item without safe names must be left alone.
//
// All functions may be called from any thread at once.

#include "model/FileKind.h"
#include "values/DateTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorv {

enum class ConditionField;

struct FileItem {
    std::string url;  // absolute path of the item
    std::string name; // file-system name (last path component)
    std::string ext;  // path extension in lower case, "" when there is none
    FileKind kind = FileKind::other;
    std::int64_t size = 0;    // bytes; 0 for folders unless read with a deep size
    bool isDirectory = false; // also true for packages
    bool isPackage = false;   // a folder shown and moved as one document
    bool isSymlink = false;
    std::optional<DateTime> dateAdded;
    std::optional<DateTime> dateCreated;
    std::optional<DateTime> dateModified;
    std::optional<DateTime> dateOpened;
    std::vector<std::string> tags;      // in stored order
    std::vector<std::string> whereFrom; // download sources, in stored order
    std::optional<std::string> volumeID;
    bool isHidden = false;
    bool isCloudPlaceholder = false;
    // What the item was when it was read (`ItemChecks::Identity::id`), so that a run can
    // tell that the item it meets is still the one the plan was made for. Absent for a
    // record not read from the disk.
    std::optional<std::string> identity;

    FileItem() = default;
    /// An absent `name` becomes the last path component of `url`, an absent `ext` its
    /// path extension in lower case. `isHidden` and `isCloudPlaceholder` start false.
    FileItem(std::string url, std::optional<std::string> name, std::optional<std::string> ext, FileKind kind,
             std::int64_t size, bool isDirectory, bool isPackage, bool isSymlink,
             std::optional<DateTime> dateAdded = std::nullopt,
             std::optional<DateTime> dateCreated = std::nullopt,
             std::optional<DateTime> dateModified = std::nullopt,
             std::optional<DateTime> dateOpened = std::nullopt, std::vector<std::string> tags = {},
             std::vector<std::string> whereFrom = {}, std::optional<std::string> volumeID = std::nullopt);

    bool operator==(const FileItem&) const = default;

    /// The item's identifier: its path.
    const std::string& id() const { return url; }

    /// `name` without "." and the extension ("report.final.PDF" → "report.final").
    std::string baseName() const;

    /// True when the path, the name and every tag are valid UTF-8, so they can be stored,
    /// shown and matched without being altered.
    [[nodiscard]] bool hasTextSafeNames() const;

    /// The date that fills date tokens of folder and name patterns for a condition field:
    /// the field's own date for created, modified and opened, the date added otherwise;
    /// then the first present of added, created, modified; then the current time.
    [[nodiscard]] DateTime tokenDate(ConditionField field) const;

    /// Items looked at by `newestModification` before it gives up and answers "now".
    static constexpr int modificationScanLimit = 10000;
    /// Items one unit of `readAll` reads before storing its results.
    static constexpr std::size_t readAllChunk = 256;

    /// The facts of one item, never following a link at `url`. With `deepSize`, a folder's
    /// size is the sum of its contents. Absent when the item cannot be examined at all.
    [[nodiscard]] static std::optional<FileItem> read(const std::string& url, bool deepSize = false);

    /// `read` without deep size for every URL, in parallel; one result per URL, in input
    /// order, absent where an item cannot be read.
    [[nodiscard]] static std::vector<std::optional<FileItem>> readAll(const std::vector<std::string>& urls);

    /// The newest modification date below a folder, or `own` when that is later or nothing
    /// below can be read; `now` once more than `modificationScanLimit` entries lie below.
    [[nodiscard]] static std::optional<DateTime>
    newestModification(const std::string& url, std::optional<DateTime> own, DateTime now);
};

} // namespace sorv

template <> struct std::hash<sorv::FileItem> {
    size_t operator()(const sorv::FileItem& item) const noexcept;
};
