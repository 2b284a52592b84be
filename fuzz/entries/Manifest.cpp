// The signed update manifest: the envelope as served, and payloads that carry a valid
// signature (made here with a fixed test key) so their decoding is reached too.
#include "FuzzEntries.h"

#include "automation/UpdateCheck.h"
#include "automation/UpdateInfo.h"
#include "values/Bytes.h"
#include "values/Json.h"

#include <openssl/evp.h>

#include <memory>

namespace sorv::fuzz {

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

struct TestKey {
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    std::string publicText; // standard Base64 of the raw public key

    TestKey() {
        const unsigned char seed[32] = {7, 1, 4, 7, 1, 4, 7, 1, 4, 7, 1, 4, 7, 1, 4, 7,
                                        1, 4, 7, 1, 4, 7, 1, 4, 7, 1, 4, 7, 1, 4, 7, 1};
        key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed, sizeof seed));
        Bytes raw(32);
        size_t size = raw.size();
        if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size) != 1) std::abort();
        publicText = base64Encode(raw);
    }
};

const TestKey& testKey() {
    static const TestKey k;
    return k;
}

std::string base64url(const Bytes& bytes) {
    std::string out;
    for (char c : base64Encode(bytes))
        if (c != '=') out += c == '+' ? '-' : c == '/' ? '_' : c;
    return out;
}

// An envelope whose signature covers exactly `payload`.
std::string signedEnvelope(std::string_view payload) {
    const Bytes message(payload.begin(), payload.end());
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    Bytes signature(64);
    size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, testKey().key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, message.data(), message.size()) != 1)
        std::abort();
    return json::dump(Json{{"payload", base64url(message)}, {"sig", base64url(signature)}});
}

void checkOffer(const UpdateInfo& info) {
    check(info.product == "sorvane-files", "an offer for another product is accepted");
    check(info.url.starts_with("https://"), "an offer with a download address other than https is accepted");
    // The app keeps an accepted offer in its settings and shows it later.
    try {
        check(json::as<UpdateInfo>(json::parse(json::dump(toJson(info)))) == info,
              "an offer does not round-trip through the settings form");
    } catch (const JsonError& e) {
        fail(std::string("an accepted offer cannot be kept: ") + e.what());
    }
    // Re-signed by the publisher's tool, the offer is read back unchanged.
    std::string again;
    try {
        again = UpdateCheck::sign(info, testKey().key.get());
    } catch (const JsonError& e) {
        fail(std::string("an accepted offer cannot be signed again: ") + e.what());
    }
    check(UpdateCheck::parse(again, testKey().publicText) == info, "a re-signed offer reads back as another");
    const bool newer = UpdateCheck::isNewer(info.version, SORV_VERSION);
    check(!(newer && UpdateCheck::isNewer(SORV_VERSION, info.version)), "two versions are each newer");
    check(!UpdateCheck::isNewer(info.version, info.version), "a version is newer than itself");
}

} // namespace

void updateManifest(std::string_view input) {
    if (input.empty()) return;
    // The first byte chooses: an envelope as served, or a payload signed here.
    const bool signHere = input[0] & 1;
    input.remove_prefix(1);
    const std::string body = signHere ? signedEnvelope(input) : std::string(input);
    if (auto info = UpdateCheck::parse(body, testKey().publicText)) checkOffer(*info);
    check(!UpdateCheck::parse(body, ""), "a manifest is accepted without a public key");
}

} // namespace sorv::fuzz
