#pragma once
// The signed update manifest: its address, its format, the check of its Ed25519 signature,
// the rules for accepting its content, version comparison and when to check.
//
// The manifest is a JSON envelope {"payload": P, "sig": S}: P is the base64url text (no
// padding) of the payload's JSON bytes, S that of the 64-byte Ed25519 signature of exactly
// those bytes. The reader verifies the bytes before it decodes them and never re-encodes
// them. An accepted manifest only yields an offer whose link the user may open; nothing it
// names is downloaded or run.
//
// The publisher's host and public key are build settings (SORV_UPDATE_HOST,
// SORV_UPDATE_PUBLIC_KEY); the matching private key belongs to the publisher alone and
// reaches `sign` only as its argument. With no public key configured every manifest is
// refused. The HTTP request itself is the app's.
//
// Stateless; any thread may call everything here.

#include "automation/UpdateInfo.h"
#include "values/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

#include <openssl/types.h>

namespace sorv::UpdateCheck {

/// Seconds between automatic checks (30 days).
inline constexpr double kInterval = 2592000;

/// The manifest as served.
struct Envelope {
    std::string payload; // base64url text of the payload JSON bytes
    std::string sig;     // base64url text of the Ed25519 signature of those bytes
    bool operator==(const Envelope&) const = default;
};

/// "https://" + the publisher's host + "/downloads/sorvane-files/update.json".
[[nodiscard]] const std::string& manifestURL();

/// The publisher's Ed25519 public key as standard base64 of its 32 raw bytes (44 characters).
[[nodiscard]] const std::string& publicKey();

/// Whether an offer's content may be shown and its address opened: the product
/// "sorvane-files" and a download address beginning with "https://". A kept offer, whose
/// signature is gone, is held to this again before it is shown or opened.
[[nodiscard]] bool isAcceptable(const UpdateInfo& info);
/// The offer in a response body, or absent when the manifest is not acceptable for any reason:
/// malformed JSON or base64, a key that is not 32 bytes, a signature that does not verify, a
/// payload that does not decode, a product other than "sorvane-files", or a download address
/// that does not begin with "https://". Never throws and never says why.
[[nodiscard]] std::optional<UpdateInfo> parse(std::string_view body, std::string_view publicKey);

/// The publisher's tool: a complete envelope document for `info`, signed with `privateKey`
/// (an Ed25519 key). Throws `std::runtime_error` when signing fails, `JsonError` when the
/// payload cannot be encoded. The system itself never calls it.
[[nodiscard]] std::string sign(const UpdateInfo& info, EVP_PKEY* privateKey);

/// The payload's JSON: keys sorted, the release date as an ISO-8601 UTC time without
/// fractional seconds, absent optional fields left out.
[[nodiscard]] std::string encodePayload(const UpdateInfo& info);

/// True when `version` is a strictly later dotted version than `than` ("1.10" > "1.9";
/// "1.0" == "1"; a piece that is not a whole number counts as 0).
[[nodiscard]] bool isNewer(std::string_view version, std::string_view than);

/// Whether an automatic check should run now: when enabled, and never checked, or checked at
/// least 30 days ago, or "checked" more than a day in the future (a clock set back).
[[nodiscard]] bool isDue(std::optional<DateTime> lastChecked, bool enabled, DateTime now);

} // namespace sorv::UpdateCheck
