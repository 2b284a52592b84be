// Dates, UUIDs and Base64: the value texts every record is made of.
#include "FuzzEntries.h"
#include "FuzzSupport.h"

#include "values/Bytes.h"
#include "values/DateTime.h"
#include "values/Json.h"
#include "values/Uuid.h"

#include <cmath>
#include <cstring>

namespace sorv::fuzz {

// Reads the same bytes in three independent ways: as an ISO-8601 text, as the raw bytes of a
// double, and as JSON. Being refused as one does not stop the others.
void date(std::string_view input) {
    // A strict ISO-8601 text reads back as the very same text.
    if (auto d = DateTime::fromIso8601(input)) {
        check(d->iso8601() == input, "an ISO-8601 date does not write back as read");
        check(std::floor(d->sinceReference) == d->sinceReference, "an ISO-8601 date has a fraction");
    }
    // Any number as seconds since 2001, as the database and setups keep dates.
    if (input.size() >= sizeof(double)) {
        // Copied because the input need not be aligned for a double. Any bit pattern can turn up,
        // NaN and infinities included. A value of -0.5, for instance, is expected back as
        // 2000-12-31T23:59:59Z.
        double seconds;
        std::memcpy(&seconds, input.data(), sizeof seconds);
        const DateTime d{seconds};
        auto back = DateTime::fromIso8601(d.iso8601());
        // This must come before the next line, which dereferences the optional.
        check(back.has_value(), "a written date does not read back");
        check(*back == asWrittenInIso(d), "a written date reads back as another");
    }
    try {
        const Json j = json::parse(input);
        const DateTime d = json::as<DateTime>(j);
        check(std::isfinite(d.sinceReference), "a date read from JSON is not a finite number");
        check(json::as<DateTime>(json::parse(json::dump(toJson(d)))) == d,
              "a date does not round-trip through JSON");
    } catch (const JsonError&) {
    }
}

void uuid(std::string_view input) {
    auto u = Uuid::parse(input);
    if (!u) return;
    const std::string text = u->text();
    check(text.size() == 36, "a UUID text is not 36 characters");
    // Input is indexed by the length of the written text, which relies on Uuid::parse accepting
    // only texts of that same length. Letters a to f must come back as A to F, everything else
    // unchanged.
    for (size_t i = 0; i < text.size(); ++i) {
        const char a = text[i], b = input[i];
        check(a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b),
              "a UUID does not write back as read (upper-cased)");
    }
    check(Uuid::parse(text) == u, "a written UUID reads back as another");
    try {
        check(json::as<Uuid>(Json(std::string(input))) == *u, "a UUID reads differently from JSON");
    } catch (const JsonError&) {
        fail("a UUID text is refused inside JSON");
    }
}

void base64(std::string_view input) {
    const Bytes raw(input.begin(), input.end());
    const std::string encoded = base64Encode(raw);
    check(encoded.size() % 4 == 0, "Base64 text of bad length");
    check(base64Decode(encoded) == raw, "bytes do not round-trip through Base64");
    if (auto decoded = base64Decode(input)) {
        check(input.size() % 4 == 0, "Base64 text of bad length accepted");
        // Four characters carry at most three bytes, so eight characters give six at most, and
        // fewer with padding.
        check(decoded->size() <= input.size() / 4 * 3, "Base64 decodes to too many bytes");
        // Compares bytes, not texts, so the input itself need not be what the encoder would write.
        check(base64Decode(base64Encode(*decoded)) == decoded, "decoded Base64 does not round-trip");
    }
}

} // namespace sorv::fuzz
