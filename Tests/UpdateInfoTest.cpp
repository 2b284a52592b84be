/*
 * Checks the two JSON forms of an update description: the stored form, whose date is a number of
 * seconds, and the manifest form, whose date is ISO 8601 text. A value with every field set goes
 * through dump, parse and the matching reader for each form and must come back equal. A value
 * without optional fields must survive the manifest form too. Malformed payloads must end in
 * JsonError, and neither reader may accept the other's date form.
 */
#include "automation/UpdateInfo.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

UpdateInfo full() {
    return UpdateInfo{"sorvane-files",
                      "1.4.2",
                      "https://example.invalid/get",
                      "Faster previews.",
                      DateTime{794050200}, // 2026-03-01T09:30:00Z
                      std::vector<RulePackInfo>{{"Photos", "3", "https://example.invalid/photos.sorvrules"}}};
}

} // namespace

TEST(UpdateInfoTest, BothFormsRoundTripAndDifferOnlyInDates) {
    const UpdateInfo u = full();
    const Json stored = toJson(u);
    const Json manifest = toManifestJson(u);
    // 9190 days from 2001-01-01 are 794016000 s, and 9 h 30 min add 34200 s.
    EXPECT_EQ(stored["published"], 794050200.0);
    EXPECT_EQ(manifest["published"], "2026-03-01T09:30:00Z");
    EXPECT_EQ(json::as<UpdateInfo>(json::parse(json::dump(stored))), u);
    EXPECT_EQ(updateInfoFromManifestJson(json::parse(json::dump(manifest))), u);
    EXPECT_EQ(manifest["rulePacks"][0]["name"], "Photos");
}

TEST(UpdateInfoTest, OptionalFieldsAreLeftOutWhenAbsent) {
    const UpdateInfo bare{"sorvane-files", "2", "https://x", std::nullopt, std::nullopt, std::nullopt};
    const Json j = toManifestJson(bare);
    // Just product, version and url: an absent field leaves no key, not even a null.
    EXPECT_EQ(j.size(), 3u);
    EXPECT_EQ(updateInfoFromManifestJson(j), bare);
    // Reading is looser than writing: a null counts as absent and an unknown key is ignored.
    EXPECT_EQ(json::as<UpdateInfo>(
                  json::parse(R"({"product":"p","version":"v","url":"u","notes":null,"extra":1})")),
              (UpdateInfo{"p", "v", "u", std::nullopt, std::nullopt, std::nullopt}));
}

TEST(UpdateInfoTest, BadPayloadsFail) {
    // Each text breaks one rule: a required key missing, a numeric version, a date with a
    // fraction, without its Z or as a number, a rule pack without url, or an object where the
    // array belongs.
    const char* bad[] = {
        R"({"version":"1","url":"https://x"})",
        R"({"product":"sorvane-files","url":"https://x"})",
        R"({"product":"sorvane-files","version":"1"})",
        R"({"product":"sorvane-files","version":1,"url":"https://x"})",
        R"({"product":"sorvane-files","version":"1","url":"https://x","published":"2026-03-01T09:30:00.5Z"})",
        R"({"product":"sorvane-files","version":"1","url":"https://x","published":"2026-03-01T09:30:00"})",
        R"({"product":"sorvane-files","version":"1","url":"https://x","published":794050200})",
        R"({"product":"sorvane-files","version":"1","url":"https://x","rulePacks":[{"name":"a","version":"1"}]})",
        R"({"product":"sorvane-files","version":"1","url":"https://x","rulePacks":{}})",
    };
    for (const char* text : bad)
        EXPECT_THROW(updateInfoFromManifestJson(json::parse(text)), JsonError) << text;
    // The settings form keeps dates as numbers and refuses texts.
    EXPECT_THROW(
        json::as<UpdateInfo>(json::parse(
            R"({"product":"sorvane-files","version":"1","url":"https://x","published":"2026-03-01T09:30:00Z"})")),
        JsonError);
}
