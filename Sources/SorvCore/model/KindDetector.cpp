/*
 * Sorts an item into a kind by what it is on disk, then by its extension, then by its content
 * type. detect looks the extension up in the map that byExt inverts from table, and hands only
 * what that leaves open to kindForContentType, which holds the type and its ancestors against the
 * conformances list. Both tables are read in order, and the earlier row wins. isScreenCapture
 * stands apart from detect and goes by an extended attribute or the beginning of the name.
 */
#include "model/KindDetector.h"

#include "platform/MimeTypes.h"
#include "platform/Xattr.h"
#include "values/TextKey.h"

#include <initializer_list>

namespace sorv::KindDetector {

namespace {

using Kind = FileKind;

// Content types that stand for each conformance the kinds are decided by. An entry ending
// in "*" is a prefix. A type conforms when it or one of its ancestors matches; the generic
// executable type is deliberately absent, since scripts and JSON descend from it and
// would otherwise make every program binary look like code.
struct Conformance {
    // A kind may appear in several entries; they are tried separately, each in its own place.
    Kind kind;
    // Views of string literals, which last as long as the program; a view of a temporary string
    // would dangle.
    std::vector<std::string_view> roots;
};

const std::vector<Conformance>& conformances() {
    static const std::vector<Conformance> list = {
        {Kind::pdf, {"application/pdf"}},
        {Kind::image, {"image/*"}},
        {Kind::movie, {"video/*"}},
        {Kind::audio, {"audio/*"}},
        {Kind::presentation,
         {"application/vnd.ms-powerpoint*", "application/vnd.openxmlformats-officedocument.presentationml.*",
          "application/vnd.oasis.opendocument.presentation*", "application/x-iwork-keynote-sffkey",
          "application/vnd.apple.keynote"}},
        {Kind::spreadsheet,
         {"application/vnd.ms-excel*", "application/vnd.openxmlformats-officedocument.spreadsheetml.*",
          "application/vnd.oasis.opendocument.spreadsheet*", "application/x-iwork-numbers-sffnumbers",
          "application/vnd.apple.numbers"}},
        {Kind::sourceCode,
         {"text/x-*src",    "text/x-*hdr",   "text/x-java",    "text/x-go",     "text/rust",
          "text/x-rust",    "text/x-csharp", "text/x-kotlin",  "text/x-scala",  "text/x-swift",
          "text/x-haskell", "text/x-pascal", "text/x-fortran", "text/x-vala",   "text/x-ocaml",
          "text/x-erlang",  "text/x-elixir", "text/x-dart",    "text/x-groovy", "text/x-asm",
          "text/x-nim",     "text/x-zig"}},
        {Kind::sourceCode,
         {"application/x-shellscript", "text/x-python*", "application/x-perl", "application/x-ruby",
          "application/javascript", "text/javascript", "application/x-php", "text/x-lua", "application/x-csh",
          "text/x-tcl", "application/x-awk"}},
        {Kind::diskImage,
         {"application/x-raw-disk-image*", "application/x-cd-image", "application/x-apple-diskimage"}},
        {Kind::archive,
         {"application/zip", "application/x-tar", "application/gzip", "application/x-bzip*",
          "application/x-xz", "application/zstd", "application/x-7z-compressed", "application/vnd.rar",
          "application/x-cpio", "application/x-archive", "application/x-lzma", "application/x-compress"}},
        {Kind::font, {"font/*", "application/x-font-*"}},
        {Kind::contact, {"text/vcard"}},
        {Kind::webLocation, {"application/x-mswinurl"}},
        {Kind::email, {"message/*"}},
        {Kind::model3D, {"model/*"}},
        {Kind::document, {"application/rtf"}},
        {Kind::document,
         {"application/msword*", "application/vnd.openxmlformats-officedocument.wordprocessingml.*",
          "application/vnd.oasis.opendocument.text*", "application/vnd.ms-works", "application/x-abiword"}},
        {Kind::text, {"text/plain"}},
        {Kind::text, {"text/*"}},
    };
    return list;
}

bool matchesRoot(std::string_view type, std::string_view root) {
    // The call to back() below needs a character, and an empty root fits nothing.
    if (root.empty()) return false;
    if (root.back() == '*') return type.substr(0, root.size() - 1) == root.substr(0, root.size() - 1);
    const size_t star = root.find('*');
    if (star != std::string_view::npos) { // a "*" inside: prefix and suffix around it
        const auto pre = root.substr(0, star), post = root.substr(star + 1);
        // The length test keeps prefix and suffix from sharing characters and the subtraction
        // below from wrapping. "text/x-*src" takes "text/x-csrc": 11 characters, with 7 and 3
        // needed.
        return type.size() >= pre.size() + post.size() && type.substr(0, pre.size()) == pre &&
               type.substr(type.size() - post.size()) == post;
    }
    return type == root;
}

} // namespace

const std::vector<std::pair<FileKind, std::vector<std::string>>>& table() {
    static const std::vector<std::pair<FileKind, std::vector<std::string>>> t = {
        {Kind::pdf, {"pdf"}},
        {Kind::markdown, {"md", "markdown", "mdown", "mkd"}},
        {Kind::ebook, {"epub", "mobi", "azw", "azw3", "ibooks", "fb2", "djvu"}},
        {Kind::model3D,
         {"usdz", "usd", "usda", "usdc", "obj", "stl", "fbx", "glb", "gltf", "3mf", "blend", "dae", "ply",
          "step", "stp"}},
        {Kind::email, {"eml", "emlx", "msg", "mbox"}},
        {Kind::contact, {"vcf", "vcard"}},
        {Kind::webLocation, {"webloc", "url", "inetloc", "website"}},
        {Kind::clipping, {"textclipping", "pictclipping"}},
        {Kind::installer, {"pkg", "mpkg", "exe", "msi", "apk", "appimage", "deb", "rpm"}},
        {Kind::diskImage, {"dmg", "iso", "img", "sparseimage", "sparsebundle", "toast"}},
        {Kind::archive,
         {"zip", "rar", "7z", "tar", "gz", "tgz", "bz2", "tbz", "xz", "zst", "lz", "lzma", "cab", "sit",
          "sitx", "cpgz", "jar"}},
        {Kind::font, {"ttf", "otf", "ttc", "woff", "woff2", "dfont", "pfb", "pfm"}},
        {Kind::spreadsheet, {"xls", "xlsx", "xlsm", "xlsb", "numbers", "ods", "csv", "tsv"}},
        {Kind::presentation, {"ppt", "pptx", "pps", "ppsx", "key", "odp"}},
        {Kind::document, {"doc", "docx", "docm", "pages", "rtf", "rtfd", "odt", "wpd", "xps", "oxps", "wps"}},
        {Kind::sourceCode,
         {"swift", "m",    "mm",     "h",      "c",     "cc",  "cpp", "hpp",  "cs",    "java", "kt",
          "kts",   "py",   "rb",     "js",     "mjs",   "cjs", "ts",  "tsx",  "jsx",   "go",   "rs",
          "php",   "sh",   "zsh",    "bash",   "fish",  "pl",  "lua", "sql",  "html",  "htm",  "css",
          "scss",  "sass", "less",   "json",   "yaml",  "yml", "xml", "toml", "ipynb", "r",    "scala",
          "dart",  "vue",  "svelte", "gradle", "plist", "ini", "env", "tex"}},
        {Kind::text, {"txt", "text", "log", "nfo", "conf", "cfg", "srt", "vtt"}},
        {Kind::image,
         {"jpg", "jpeg", "png", "gif", "heic", "heif", "tif", "tiff", "bmp",  "webp", "svg", "raw", "cr2",
          "cr3", "nef",  "arw", "dng", "orf",  "rw2",  "raf", "ico",  "icns", "avif", "jxl", "jfif"}},
        {Kind::movie,
         {"mov", "mp4", "m4v", "avi", "mkv", "wmv", "flv", "webm", "mpg", "mpeg", "3gp", "mts", "m2ts", "vob",
          "ogv"}},
        {Kind::audio,
         {"mp3", "m4a", "aac", "wav", "aiff", "aif", "flac", "ogg", "oga", "opus", "wma", "alac", "caf",
          "mid", "midi", "m4p", "m4b", "m4r", "amr"}},
        {Kind::application, {"app"}},
        {Kind::design,
         {"psd", "psb", "ai", "eps", "sketch", "fig", "xd", "xcf", "indd", "idml", "indt", "afdesign",
          "afphoto", "afpub", "cdr", "kra", "procreate"}},
    };
    return t;
}

const std::unordered_map<std::string, FileKind>& byExt() {
    static const std::unordered_map<std::string, FileKind> m = [] {
        std::unordered_map<std::string, FileKind> out;
        // emplace keeps an entry that is already there, so an extension listed under two kinds
        // would belong to the earlier row.
        for (const auto& [kind, exts] : table())
            for (const auto& e : exts)
                out.emplace(e, kind);
        return out;
    }();
    return m;
}

std::optional<FileKind> kindForContentType(std::string_view contentType) {
    const auto lineage = MimeTypes::shared().lineage(contentType);
    // The entries form the outer loop, so an earlier entry reached through a distant ancestor
    // beats a later one that names the type itself. Swapping the loops would let the nearest
    // ancestor decide instead.
    for (const auto& c : conformances())
        for (const auto& type : lineage)
            for (auto root : c.roots)
                if (matchesRoot(type, root)) return c.kind;
    return std::nullopt;
}

FileKind detect(std::string_view ext, const std::optional<std::string>& contentType, bool isDirectory,
                bool isPackage, bool isAlias) {
    // Tested before the folder flag, so a link is an alias whatever its other flags and its
    // extension say.
    if (isAlias) return Kind::alias;
    // A plain folder called "old.zip" stays a folder; a package goes on, so that "Tool.app"
    // becomes an application by its extension.
    if (isDirectory && !isPackage) return Kind::folder;
    // The lookup is exact: "jpg" is found, "JPG" is not, so the caller must pass lower case.
    if (auto it = byExt().find(std::string(ext)); it != byExt().end()) return it->second;
    // Only packages with an unknown extension are caught here; their content type is not
    // consulted.
    if (isDirectory) return Kind::other;
    if (!contentType || contentType->empty()) return Kind::other;
    return kindForContentType(*contentType).value_or(Kind::other);
}

bool isScreenCapture(const std::string& url, std::string_view name, const Xattr::Names* listed) {
    // An attribute that is present but empty does not count, and the name is still tried.
    if (Xattr::mayHold(listed, kScreenCaptureAttribute) && Xattr::size(url, kScreenCaptureAttribute) > 0)
        return true;
    // Lower-casing composes first, so a decomposed accent compares equal to the composed
    // one the prefixes are written with.
    const std::string lowered = TextKey::lower(name);
    // substr stops at the end of a short name, so "scr" simply differs from "screenshot", while
    // "Screenshot 1.png", once lowered, agrees in its first 10 characters.
    for (auto prefix : screenshotPrefixes)
        if (std::string_view(lowered).substr(0, prefix.size()) == prefix) return true;
    return false;
}

} // namespace sorv::KindDetector
