#pragma once
// Decides an item's kind from its extension, its content type and what it is on disk.
//
// The extension table decides first, so a kind never depends on the content-type database
// for the 240 extensions it knows; the content type (looked up by name in shared-mime-info,
// see platform/MimeTypes.h) is consulted only for the rest. The tables are built once, on
// first use, safely against concurrent first use; all functions may be called from any thread.

#include "model/FileKind.h"
#include "platform/Xattr.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorv::KindDetector {

/// The kinds decided by extension alone, each with its lower-case extensions (no dot).
[[nodiscard]] const std::vector<std::pair<FileKind, std::vector<std::string>>>& table();
/// `table` inverted: extension → kind.
[[nodiscard]] const std::unordered_map<std::string, FileKind>& byExt();

/// Lower-case name beginnings that mark screen captures, tested in this order.
inline constexpr std::array<std::string_view, 24> screenshotPrefixes{
    "screenshot",
    "screen shot",
    "screen recording",
    "bildschirmfoto",
    "bildschirmaufnahme",
    "capture d\u2019\u00e9cran",
    "capture d'\u00e9cran",
    "enregistrement de l\u2019\u00e9cran",
    "captura de pantalla",
    "schermata",
    "registrazione schermo",
    "\u30b9\u30af\u30ea\u30fc\u30f3\u30b7\u30e7\u30c3\u30c8",
    "\u753b\u9762\u53ce\u9332",
    "\u622a\u5c4f",
    "\u5c4f\u5e55\u5feb\u7167",
    "\uc2a4\ud06c\ub9b0\uc0f7",
    "sk\u00e6rmbillede",
    "sk\u00e4rmavbild",
    "schermafbeelding",
    "kuvakaappaus",
    "zrzut ekranu",
    "\u0441\u043d\u0438\u043c\u043e\u043a \u044d\u043a\u0440\u0430\u043d\u0430",
    "captura de tela",
    "ekran resmi",
};

/// The extended attribute that marks an item as a screen capture whatever its name.
inline constexpr const char* kScreenCaptureAttribute = "user.sorvane.screencapture";

/// The kind for a lower-case extension, an optional content type (a MIME type name) and
/// the item's flags. Never gives `screenshot`; `FileItem::read` decides that.
[[nodiscard]] FileKind detect(std::string_view ext, const std::optional<std::string>& contentType,
                              bool isDirectory, bool isPackage, bool isAlias);

/// The kind a content type gives by conformance alone, or absent when none fits.
[[nodiscard]] std::optional<FileKind> kindForContentType(std::string_view contentType);

/// True when the item carries the screen-capture attribute, or its name in lower case
/// begins with one of `screenshotPrefixes` (composed and decomposed accents alike). With the
/// item's attribute names at hand (`listed`), the attribute is read only when listed.
[[nodiscard]] bool isScreenCapture(const std::string& url, std::string_view name,
                                   const Xattr::Names* listed = nullptr);

} // namespace sorv::KindDetector
