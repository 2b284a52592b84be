/*
 * Turns a signed manifest into an update offer, builds such a manifest, and decides version order
 * and check times. On the way in, the envelope's two texts are decoded to bytes, the signature is
 * checked over the payload bytes, and only then is the payload read as JSON and held to the
 * content rules; a failure at one of these steps yields no offer. Signing runs the other way:
 * encode once, sign those bytes, and wrap the same bytes, since a second encoding could differ
 * from what was signed.
 */
#include "automation/UpdateCheck.h"

#include "values/Bytes.h"
#include "values/Json.h"

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>
#include <vector>

#include <openssl/err.h>
#include <openssl/evp.h>

namespace sorv::UpdateCheck {

namespace {

// These deleters let unique_ptr release the OpenSSL objects on every early return and on a throw.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

std::string base64url(const Bytes& bytes) {
    std::string text = base64Encode(bytes);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

/// base64url, padded or not; the standard alphabet passes the replacements unchanged.
std::optional<Bytes> fromBase64url(std::string_view text) {
    std::string s(text);
    for (auto& c : s) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    // Padding is restored because it was dropped when writing: a 64-byte signature arrives as 86
    // characters and needs two '=' to reach 88.
    while (s.size() % 4 != 0)
        s += '=';
    return base64Decode(s);
}

bool verify(const Bytes& message, const Bytes& signature, const Bytes& key) {
    if (key.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    if (!pkey) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest stays null because Ed25519 does its own hashing; OpenSSL refuses a separate one
    // for this key type.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
    // Compared with 1 because a mismatch gives 0 and other errors may give a negative value, which
    // would count as true in a plain test.
    bool ok =
        EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
    // OpenSSL's error queue belongs to the thread, so entries from a failed check would otherwise
    // show up in a later, unrelated call.
    ERR_clear_error();
    return ok;
}

/// A whole piece of a version: an optional sign and decimal digits within 64 bits, else 0.
std::int64_t versionPiece(std::string_view piece) {
    std::string_view digits = piece;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (digits.empty()) return 0;
    for (char c : digits)
        if (c < '0' || c > '9') return 0;
    std::int64_t v = 0;
    // from_chars accepts a leading minus but no plus, so a plus is stepped over. A number beyond
    // 64 bits sets an error and counts as 0.
    auto r = std::from_chars(piece.data() + (piece[0] == '+' ? 1 : 0), piece.data() + piece.size(), v);
    if (r.ec != std::errc() || r.ptr != piece.data() + piece.size()) return 0;
    return v;
}

std::vector<std::int64_t> versionPieces(std::string_view text) {
    std::vector<std::int64_t> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t dot = text.find('.', start);
        if (dot == std::string_view::npos) dot = text.size();
        // Empty pieces are dropped, not counted as 0: "1..2" gives 1 and 2, the same as "1.2".
        if (dot > start) out.push_back(versionPiece(text.substr(start, dot - start)));
        start = dot + 1;
    }
    return out;
}

} // namespace

const std::string& manifestURL() {
    static const std::string url =
        std::string("https://") + SORV_UPDATE_HOST + "/downloads/sorvane-files/update.json";
    return url;
}

const std::string& publicKey() {
    static const std::string key = SORV_UPDATE_PUBLIC_KEY;
    return key;
}

std::string encodePayload(const UpdateInfo& info) {
    return json::dump(toManifestJson(info));
}

bool isAcceptable(const UpdateInfo& info) {
    return info.product == "sorvane-files" && info.url.starts_with("https://");
}

std::optional<UpdateInfo> parse(std::string_view body, std::string_view publicKeyText) {
    try {
        Json doc = json::parse(body);
        Envelope envelope{json::required<std::string>(doc, "payload"),
                          json::required<std::string>(doc, "sig")};
        auto payload = fromBase64url(envelope.payload);
        auto sig = fromBase64url(envelope.sig);
        auto key = base64Decode(publicKeyText);
        if (!payload || !sig || !key) return std::nullopt;
        // Must stay ahead of the JSON parsing below, so that no unsigned payload reaches the
        // decoder.
        if (!verify(*payload, *sig, *key)) return std::nullopt;
        UpdateInfo info = updateInfoFromManifestJson(
            json::parse(std::string_view(reinterpret_cast<const char*>(payload->data()), payload->size())));
        if (!isAcceptable(info)) return std::nullopt;
        return info;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string sign(const UpdateInfo& info, EVP_PKEY* privateKey) {
    std::string text = encodePayload(info);
    Bytes payload(text.begin(), text.end());
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    size_t length = 0;
    // The first EVP_DigestSign call has no output buffer and only reports the length needed; the
    // second one signs.
    if (!privateKey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, privateKey) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, payload.data(), payload.size()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("The manifest couldn’t be signed.");
    }
    Bytes signature(length);
    if (EVP_DigestSign(ctx.get(), signature.data(), &length, payload.data(), payload.size()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("The manifest couldn’t be signed.");
    }
    signature.resize(length);
    Json envelope{{"payload", base64url(payload)}, {"sig", base64url(signature)}};
    return json::dump(envelope);
}

bool isNewer(std::string_view version, std::string_view than) {
    auto a = versionPieces(version), b = versionPieces(than);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter version is filled up with zeros: "2.0.1" against "2" compares 2 with 2, 0
        // with 0, then 1 with 0, and is newer.
        std::int64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

bool isDue(std::optional<DateTime> lastChecked, bool enabled, DateTime now) {
    if (!enabled) return false;
    if (!lastChecked) return true;
    if (now.since(*lastChecked) >= kInterval) return true;
    // With a last check two days ahead, the elapsed time is -172800, which fails the test above,
    // but 172800 exceeds 86400 here and the check runs. Twelve hours ahead is tolerated and waits.
    return lastChecked->since(now) > 86400;
}

} // namespace sorv::UpdateCheck
