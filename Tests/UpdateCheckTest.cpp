/*
 * Tests how an update manifest is signed, verified and read, how versions are compared, when a
 * check falls due, and which address is used. An UpdateInfo goes through UpdateCheck::sign into a
 * JSON envelope of two base64url strings, payload and sig, and UpdateCheck::parse returns it only
 * if the signature matches the given public key and the content is acceptable. Tests that need a
 * payload sign would not write build the envelope by hand with OpenSSL, so a refusal comes from
 * the content and not from a bad signature. The version and schedule tests are plain tables and
 * use no key.
 */
#include "automation/UpdateCheck.h"

#include "values/Bytes.h"
#include "values/Json.h"

#include <gtest/gtest.h>

#include <memory>
#include <openssl/evp.h>

using namespace sorv;

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

// Each test makes its own key pair; no private key exists outside the test's memory.
Key newKey() {
    return Key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

std::string publicKeyText(EVP_PKEY* key) {
    Bytes raw(32);
    // OpenSSL reads len as the buffer size and writes back the number of bytes stored, so it must
    // start at the full size. An Ed25519 public key is 32 bytes.
    size_t len = raw.size();
    EXPECT_EQ(EVP_PKEY_get_raw_public_key(key, raw.data(), &len), 1);
    return base64Encode(raw);
}

// Turns standard base64 into the unpadded URL form by swapping two characters and dropping '='.
// For example, the bytes FB FF encode as "+/8=" and come out as "-_8".
std::string url64(const std::string& bytes) {
    std::string out;
    for (char c : base64Encode(Bytes(bytes.begin(), bytes.end()))) {
        if (c == '+')
            out += '-';
        else if (c == '/')
            out += '_';
        else if (c != '=')
            out += c;
    }
    return out;
}

// An envelope around arbitrary payload bytes, for payloads `sign` would never write.
std::string envelopeFor(const std::string& payload, EVP_PKEY* key) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; naming a digest here
    // would make the call fail.
    EXPECT_EQ(EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key), 1);
    std::string sig(64, '\0');
    size_t len = sig.size();
    // Ed25519 signs in one call over the whole message, with no update steps. What is signed is
    // the raw payload, before base64, so the encoding of the text is not part of the signature.
    EXPECT_EQ(EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len,
                             reinterpret_cast<const unsigned char*>(payload.data()), payload.size()),
              1);
    return json::dump(Json{{"payload", url64(payload)}, {"sig", url64(sig)}});
}

UpdateInfo sampleInfo() {
    UpdateInfo info;
    info.product = "sorvane-files";
    info.version = "1.4.2";
    info.url = "https://example.org/sorvane-files-1.4.2.tar.gz";
    // The line break needs JSON escaping and the curly quotes are multi-byte, so the round trip
    // also shows that such text survives unchanged.
    info.notes = "Faster duplicate search.\nFixes “quotes”.";
    info.published = DateTime::fromIso8601("2026-03-01T09:30:00Z");
    info.rulePacks = std::vector<RulePackInfo>{{"Photos", "2", "https://example.org/photos.sorvrules"}};
    return info;
}

} // namespace

class UpdateCheckTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so each gets a fresh key pair. The key must
    // stay declared before pub, because members are initialised in declaration order and pub is
    // computed from it.
    Key key = newKey();
    std::string pub = publicKeyText(key.get());
};

TEST_F(UpdateCheckTest, ASignedManifestIsReadBackWhole) {
    ASSERT_TRUE(key);
    // 32 bytes fill eleven groups of three, the last one padded, and 11 * 4 gives 44 characters.
    EXPECT_EQ(pub.size(), 44u);
    std::string body = UpdateCheck::sign(sampleInfo(), key.get());
    Json envelope = json::parse(body);
    for (const char* field : {"payload", "sig"}) {
        std::string text = envelope.at(field);
        EXPECT_EQ(text.find_first_of("+/="), std::string::npos) << field << " is base64url without padding";
    }
    EXPECT_EQ(UpdateCheck::parse(body, pub), sampleInfo());

    // The three optional fields are left empty, and equality below shows that they come back
    // absent and not as empty values.
    UpdateInfo minimal{"sorvane-files", "2.0",        "https://example.org/x",
                       std::nullopt,    std::nullopt, std::nullopt};
    auto read = UpdateCheck::parse(UpdateCheck::sign(minimal, key.get()), pub);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, minimal);
}

TEST_F(UpdateCheckTest, TheSignatureCoversTheExactPayloadBytes) {
    std::string body = UpdateCheck::sign(sampleInfo(), key.get());
    Json envelope = json::parse(body);
    std::string payload = envelope["payload"];
    std::string sig = envelope["sig"];

    auto with = [&](const std::string& p, const std::string& s) {
        return json::dump(Json{{"payload", p}, {"sig", s}});
    };
    std::string changed = payload;
    // Choosing between 'A' and 'B' guarantees a real change while staying inside the base64
    // alphabet, so the text still decodes and it is the verification that has to fail.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(UpdateCheck::parse(with(changed, sig), pub)) << "one byte of the payload changed";
    std::string otherSig = sig;
    otherSig[5] = otherSig[5] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(UpdateCheck::parse(with(payload, otherSig), pub)) << "one byte of the signature changed";
    EXPECT_FALSE(UpdateCheck::parse(body, publicKeyText(newKey().get()))) << "another key";
    // Both values are well-formed base64url here, but each stands in the other's field.
    EXPECT_FALSE(UpdateCheck::parse(with(sig, payload), pub));
    // keys in either order are read
    EXPECT_TRUE(UpdateCheck::parse("{\"sig\":\"" + sig + "\",\"payload\":\"" + payload + "\"}", pub));
}

TEST_F(UpdateCheckTest, AcceptsPaddedAndStandardBase64ButNotAStrayCharacter) {
    Json envelope = json::parse(UpdateCheck::sign(sampleInfo(), key.get()));
    std::string payload = envelope["payload"];
    std::string sig = envelope["sig"];
    auto padded = [](std::string s) {
        while (s.size() % 4)
            s += '=';
        return s;
    };
    auto standard = [](std::string s) {
        for (auto& c : s)
            c = c == '-' ? '+' : c == '_' ? '/' : c;
        return s;
    };
    auto body = [](const std::string& p, const std::string& s) {
        return json::dump(Json{{"payload", p}, {"sig", s}});
    };
    // These forms pass because the signature covers the decoded bytes: padding and alphabet may
    // differ, even between the two fields, as long as the bytes are the same.
    EXPECT_TRUE(UpdateCheck::parse(body(padded(payload), padded(sig)), pub));
    EXPECT_TRUE(UpdateCheck::parse(body(standard(payload), standard(sig)), pub));
    EXPECT_TRUE(UpdateCheck::parse(body(standard(padded(payload)), sig), pub));

    // a length with a remainder of 1 cannot be decoded
    std::string rem1 = payload;
    // Unpadded base64 leaves a remainder of 0, 2 or 3, so this adds one, three or two characters.
    // A single left-over character holds only 6 bits, less than a byte.
    while (rem1.size() % 4 != 1)
        rem1 += 'A';
    EXPECT_FALSE(UpdateCheck::parse(body(rem1, sig), pub));
    EXPECT_FALSE(UpdateCheck::parse(body(payload + " ", sig), pub));
    // The break falls after 8 characters, on a group boundary, where a lenient decoder would be
    // most likely to skip it.
    EXPECT_FALSE(UpdateCheck::parse(body(payload.substr(0, 8) + "\n" + payload.substr(8), sig), pub));
}

TEST_F(UpdateCheckTest, OnlyAThirtyTwoByteKeyInStandardBase64Verifies) {
    std::string body = UpdateCheck::sign(sampleInfo(), key.get());
    ASSERT_TRUE(UpdateCheck::parse(body, pub));
    Bytes raw = *base64Decode(pub);
    // One byte too few and one too many, both as valid base64, so the length of the decoded key is
    // what is wrong. The first two texts in the list below instead have the right bytes with wrong
    // padding.
    Bytes shorter(raw.begin(), raw.end() - 1), longer = raw;
    longer.push_back(0);
    for (const std::string& k : {pub.substr(0, 43), pub + "=", base64Encode(shorter), base64Encode(longer),
                                 std::string(), std::string("not a key")})
        EXPECT_FALSE(UpdateCheck::parse(body, k)) << "key " << k;
}

TEST_F(UpdateCheckTest, RefusesSignedPayloadsWithUnacceptableContent) {
    // Every payload is correctly signed, and most rows differ from the accepted first one in a
    // single point. Unknown fields are ignored, but a known field of the wrong type or form
    // refuses the whole manifest, including an incomplete rule pack. The product name and the
    // https scheme are matched with case, and a date needs whole seconds and a zone.
    struct Row {
        const char* payload;
        bool accepted;
    } rows[] = {
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a"})", true},
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a","extra":[1,2]})", true},
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a","published":"2026-03-01T09:30:00Z"})",
         true},
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a","published":"2026-03-01T09:30:00.5Z"})",
         false},
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a","published":"2026-03-01T09:30:00"})",
         false},
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a","published":800000000})", false},
        {R"({"product":"sorvane-files-pro","version":"2","url":"https://e.org/a"})", false},
        {R"({"product":"Sorvane-Files","version":"2","url":"https://e.org/a"})", false},
        {R"({"product":"sorvane-files","version":"2","url":"http://e.org/a"})", false},
        {R"({"product":"sorvane-files","version":"2","url":"HTTPS://e.org/a"})", false},
        {R"({"product":"sorvane-files","version":"2"})", false},
        {R"({"product":"sorvane-files","version":2,"url":"https://e.org/a"})", false},
        {R"({"product":"sorvane-files","version":"2","url":"https://e.org/a","rulePacks":[{"name":"x"}]})",
         false},
        {R"(["not an object"])", false},
        {"not json", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(UpdateCheck::parse(envelopeFor(r.payload, key.get()), pub).has_value(), r.accepted)
            << r.payload;
    // Here the envelope itself is incomplete or has the wrong types, and parse must return empty
    // for it too.
    for (const char* body : {"", "{}", R"({"payload":"abc"})", R"({"payload":1,"sig":"x"})", "[]"})
        EXPECT_FALSE(UpdateCheck::parse(body, pub)) << body;
}

TEST(UpdateCheckVersionTest, ComparesDottedNumbers) {
    // Parts compare as numbers, so 1.10 beats 1.9, and missing parts count as 0, so 1.0 equals 1.
    // Empty parts are skipped: "1..2" reads as 1.2 and beats 1.1, which 1.0.2 would not. A part
    // that is not a whole number counts as 0, so "1.2-beta" reads as 1.0 and is older than 1.2. A
    // number too large for 64 signed bits does not win either.
    struct Row {
        const char* a;
        const char* b;
        bool newer;
    } rows[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.0", "1", false},
        {"1", "1.0", false},
        {"1.0.1", "1", true},
        {"2.0-beta", "1.9", true},
        {"1.2-beta", "1.2", false},
        {"1.2", "1.2-beta", true},
        {"1.2.x", "1.2", false},
        {"", "0", false},
        {"1..2", "1.1", true},
        {".1.", "0.9", true},
        {"+2", "1", true},
        {"-1", "0", false},
        {"+-1", "-2", true},
        {"1.-", "1", false},
        {"9223372036854775808", "1", false},
        {"9223372036854775807", "9223372036854775806", true},
        {"1.2.3", "1.2.3", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(UpdateCheck::isNewer(r.a, r.b), r.newer) << r.a << " vs " << r.b;
}

TEST(UpdateCheckScheduleTest, ChecksMonthlyWhenEnabled) {
    // A fixed now keeps the boundary rows exact to the second, since adding takes seconds.
    const DateTime now{800000000};
    const double day = 86400;
    // The 30-day limit is inclusive: one second less is not yet due. A last check in the future is
    // tolerated up to one day ahead; beyond that it counts as due, so a clock once set far ahead
    // cannot block checks for long. Disabled wins over everything else.
    struct Row {
        const char* what;
        std::optional<DateTime> last;
        bool enabled;
        bool due;
    } rows[] = {
        {"disabled, never checked", std::nullopt, false, false},
        {"disabled, long ago", now.adding(-100 * day), false, false},
        {"never checked", std::nullopt, true, true},
        {"exactly 30 days ago", now.adding(-30 * day), true, true},
        {"just under 30 days ago", now.adding(-30 * day + 1), true, false},
        {"today", now.adding(-60), true, false},
        {"within a day ahead", now.adding(day), true, false},
        {"more than a day ahead", now.adding(day + 1), true, true},
    };
    for (const auto& r : rows)
        EXPECT_EQ(UpdateCheck::isDue(r.last, r.enabled, now), r.due) << r.what;
}

TEST(UpdateCheckAddressTest, ManifestAddressIsHttpsOnThePublisherHost) {
    const std::string& url = UpdateCheck::manifestURL();
    // The host and key are compared with the build's own constants, so changing those keeps this
    // test passing, while the scheme and path are fixed here.
    EXPECT_EQ(url, std::string("https://") + SORV_UPDATE_HOST + "/downloads/sorvane-files/update.json");
    EXPECT_EQ(UpdateCheck::publicKey(), SORV_UPDATE_PUBLIC_KEY);
}
