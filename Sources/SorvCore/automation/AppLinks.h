#pragma once
// Links of the app's own URL scheme, "sorvanefiles", as other programs send them.
//
//   sorvanefiles://preview?profile=Downloads      preview the folder setup of that name
//   sorvanefiles://tidy?path=~/Desktop            preview that folder ("tidy" only previews too)
//   sorvanefiles://anything-else                  bring the app forward
//
// Anyone can send such a link, so the strongest thing one may ask for is a preview, which
// the user then approves or not. Parsing is pure: it touches neither files nor settings,
// and the values are checked for nothing but being present; the app decides what a setup
// name or a folder means. Any thread may call it.

#include <optional>
#include <string>
#include <string_view>

namespace sorv {

struct LinkRequest {
    enum class Action { preview, open };

    Action action = Action::open;
    std::optional<std::string> profile; // the "profile" query value when not empty
    std::optional<std::string> path;    // the "path" query value when not empty, "~" unexpanded

    /// The request a link makes, or absent when the text is not a link of the app (another
    /// scheme, no scheme, or a malformed percent escape). Query values are percent-decoded
    /// ("+" stays "+"); of repeated names the first counts; an empty value counts as absent,
    /// and so does one that does not decode to text (invalid UTF-8 or a NUL character, which
    /// no folder name can hold).
    static std::optional<LinkRequest> parse(std::string_view url);

    bool operator==(const LinkRequest&) const = default;
};

} // namespace sorv
