#include "values/VisibleText.h"

namespace sorv {

namespace {

void appendEscape(std::string& out, unsigned value) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += value <= 0xff ? "\\x" : "\\u";
    for (int shift = value <= 0xff ? 4 : 12; shift >= 0; shift -= 4)
        out += kHex[(value >> shift) & 0xf];
}

/// Characters that print as nothing or reorder the text around them, so that a name can
/// pass for another ("rlo\u202egpj.pdf" reads as ending in ".jpg"): the bidirectional
/// controls, the line and paragraph separators, the zero-width space and the byte-order mark.
bool isDeceptiveFormat(unsigned cp) {
    return cp == 0x061c || cp == 0x200b || cp == 0x200e || cp == 0x200f || (cp >= 0x2028 && cp <= 0x202e) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xfeff;
}

/// Length of the valid UTF-8 sequence at `i` and its code point, or 0 when invalid.
size_t utf8Sequence(std::string_view s, size_t i, unsigned& codePoint) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned c = b(i);
    size_t length;
    unsigned min;
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2, min = 0x80, codePoint = c & 0x1f;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3, min = 0x800, codePoint = c & 0x0f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4, min = 0x10000, codePoint = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((b(i + k) & 0xc0) != 0x80) return 0;
        codePoint = (codePoint << 6) | (b(i + k) & 0x3f);
    }
    if (codePoint < min || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff)) return 0;
    return length;
}

} // namespace

std::string visibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            appendEscape(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else {
            unsigned cp = 0;
            const size_t length = utf8Sequence(text, i, cp);
            if (length == 0) {
                appendEscape(out, c); // a stray byte could start an 8-bit control sequence
                ++i;
            } else if (cp <= 0x9f || isDeceptiveFormat(cp)) {
                appendEscape(out, cp); // C1 controls (such as the one-byte CSI U+009B) and the above
                i += length;
            } else {
                out.append(text.substr(i, length));
                i += length;
            }
        }
    }
    return out;
}

} // namespace sorv
