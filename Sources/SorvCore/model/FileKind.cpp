/*
 * Holds the fixed texts of each kind in one constant table and answers lookups from it. Going from
 * kind to text is an array index by enum value; going from text to kind is a search over the raw
 * column. The JSON functions use the same raw text in both directions, so a written kind reads
 * back as itself.
 */
#include "model/FileKind.h"

#include <cassert>

namespace sorv {

namespace {

// Rows are filled by position and all five fields have one type, so swapped texts still compile. A
// surplus row fails to compile, but a missing one leaves empty texts at the end of the table.
struct KindTexts {
    std::string_view raw;
    std::string_view label;
    std::string_view ruleName;
    std::string_view symbol;
    // Not unique: text and markdown both give "Documents", so a folder name cannot be turned back
    // into a kind.
    std::string_view folderName;
};

// Indexed by the enum's value, which is also the position in allFileKinds.
constexpr std::array<KindTexts, allFileKinds.size()> kTexts{{
    {"image", "Image", "Images", "photo", "Images"},
    {"movie", "Movie", "Movies", "film", "Movies"},
    {"audio", "Audio", "Audio & Music", "music.note", "Audio & Music"},
    {"pdf", "PDF", "PDFs", "doc.richtext", "PDFs"},
    {"document", "Document", "Documents", "doc.text", "Documents"},
    {"text", "Plain text", "Text files", "text.alignleft", "Documents"},
    {"markdown", "Markdown", "Markdown files", "number", "Documents"},
    {"spreadsheet", "Spreadsheet", "Spreadsheets", "tablecells", "Documents"},
    {"presentation", "Presentation", "Presentations", "rectangle.on.rectangle", "Documents"},
    {"sourceCode", "Code", "Code", "chevron.left.forwardslash.chevron.right", "Code"},
    {"archive", "Archive", "Archives", "archivebox", "Archives"},
    {"diskImage", "Disk image", "Disk images", "externaldrive", "Installers"},
    {"installer", "Installer", "Installers", "shippingbox", "Installers"},
    {"application", "App", "Apps", "app", "Installers"},
    {"font", "Font", "Fonts", "textformat", "Other"},
    {"ebook", "eBook", "eBooks", "book", "Documents"},
    {"model3D", "3D model", "3D models", "cube", "Other"},
    {"email", "Saved email", "Saved emails", "envelope", "Documents"},
    {"contact", "Contact card", "Contact cards", "person.crop.rectangle", "Documents"},
    {"webLocation", "Web link", "Web links", "link", "Other"},
    {"clipping", "Text clipping", "Clippings", "scissors", "Documents"},
    {"alias", "Alias", "Aliases", "arrowshape.turn.up.right", "Aliases"},
    {"folder", "Folder", "Folders", "folder", "Folders"},
    {"other", "Other", "Everything else", "questionmark.square", "Other"},
    {"screenshot", "Screenshot", "Screenshots", "camera.viewfinder", "Screenshots"},
    {"design", "Design file", "Design", "paintpalette", "Design"},
}};

const KindTexts& texts(FileKind kind) {
    auto i = static_cast<std::size_t>(kind);
    assert(i < kTexts.size());
    return kTexts[i];
}

} // namespace

// The comparison is exact: "pdf" finds a kind, "PDF" and an empty text give nullopt.
std::optional<FileKind> fileKindFromRaw(std::string_view text) {
    for (FileKind k : allFileKinds)
        if (texts(k).raw == text) return k;
    return std::nullopt;
}

std::string_view raw(FileKind kind) {
    return texts(kind).raw;
}
std::string_view label(FileKind kind) {
    return texts(kind).label;
}
std::string_view ruleName(FileKind kind) {
    return texts(kind).ruleName;
}
std::string_view symbol(FileKind kind) {
    return texts(kind).symbol;
}
std::string_view folderName(FileKind kind) {
    return texts(kind).folderName;
}
// The cast equals the place in allFileKinds only while that array and the enum keep the same
// order. For example, screenshot gives 24, so its built-in rule id ends in 25 as hex, 19.
std::size_t position(FileKind kind) {
    return static_cast<std::size_t>(kind);
}

Json toJson(FileKind kind) {
    return std::string(raw(kind));
}

namespace json {
// An unknown text throws instead of becoming FileKind::other, so a misspelt kind is reported with
// the text that was found.
template <> FileKind as<FileKind>(const Json& value) {
    auto text = as<std::string>(value);
    if (auto k = fileKindFromRaw(text)) return *k;
    throw JsonError("“" + text + "” is not a kind of file.");
}
} // namespace json

} // namespace sorv
