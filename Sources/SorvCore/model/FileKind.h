#pragma once
// The closed list of kinds into which items are sorted.
//
// A kind is stored and exchanged as its raw text (the case name): in folder setups, rule
// files and the values of `kind` conditions. The order of `allFileKinds` is stored data
// too: each kind's built-in rule has a fixed id formed from the kind's position plus one,
// and those ids live in users' saved setups. Never reorder, rename or insert in the middle.
// Plain values and constant texts: any thread may use them.

#include "values/Json.h"

#include <array>
#include <optional>
#include <string_view>

namespace sorv {

enum class FileKind {
    image,
    movie,
    audio,
    pdf,
    document,
    text,
    markdown,
    spreadsheet,
    presentation,
    sourceCode,
    archive,
    diskImage,
    installer,
    application,
    font,
    ebook,
    model3D,
    email,
    contact,
    webLocation,
    clipping,
    alias,
    folder,
    other,
    screenshot,
    design,
};

inline constexpr std::array allFileKinds{
    FileKind::image,        FileKind::movie,       FileKind::audio,    FileKind::pdf,
    FileKind::document,     FileKind::text,        FileKind::markdown, FileKind::spreadsheet,
    FileKind::presentation, FileKind::sourceCode,  FileKind::archive,  FileKind::diskImage,
    FileKind::installer,    FileKind::application, FileKind::font,     FileKind::ebook,
    FileKind::model3D,      FileKind::email,       FileKind::contact,  FileKind::webLocation,
    FileKind::clipping,     FileKind::alias,       FileKind::folder,   FileKind::other,
    FileKind::screenshot,   FileKind::design,
};

/// The kind whose raw text is exactly `text` (letter case counts, nothing trimmed).
std::optional<FileKind> fileKindFromRaw(std::string_view text);

/// The stored text: the case name ("sourceCode"). Also the kind's identifier.
std::string_view raw(FileKind kind);
/// Singular display name ("Plain text").
std::string_view label(FileKind kind);
/// Name of the kind's built-in rule ("Text files").
std::string_view ruleName(FileKind kind);
/// Name of the symbol image shown beside the kind.
std::string_view symbol(FileKind kind);
/// Subfolder the kind's built-in rule moves items into; several kinds share one.
std::string_view folderName(FileKind kind);
/// Position in `allFileKinds` (0-based).
std::size_t position(FileKind kind);

Json toJson(FileKind kind);

namespace json {
/// A JSON text that is a raw kind; anything else throws JsonError (there is no fallback kind).
template <> FileKind as<FileKind>(const Json& value);
} // namespace json

} // namespace sorv
