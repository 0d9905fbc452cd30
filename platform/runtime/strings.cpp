/*
 * Implements the UTF-8 string helpers. Characters are counted by the lead byte of each sequence
 * through seqLength, which Len, the padding cuts and the case mapping all share, so a stray byte
 * counts as one character. Upper and Lower decode only two-byte sequences into code points and map
 * those. Str formats a number at a fixed width, rounding half away from zero, and Val parses a
 * lenient leading number.
 */
#include "platform/runtime/strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime/codepage.h"

namespace platform {

namespace {

// Byte length of the UTF-8 sequence that starts with `lead` (1 for stray bytes).
int seqLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // Continuation bytes (10xxxxxx) and lead bytes from 0xF8 up fall through to a length of 1.
    return 1;
}

// Byte offset of the end of the first `chars` characters of s (or s.size()).
size_t byteOffsetOf(std::string_view s, int chars)
{
    size_t i = 0;
    while (chars-- > 0 && i < s.size()) {
        i += seqLength(static_cast<unsigned char>(s[i]));
    }
    // A truncated last sequence can step i past the end, and the clamp keeps the cut inside s. For
    // example, "aé" with chars 2 ends at byte 3.
    return i < s.size() ? i : s.size();
}

// Maps every two-byte letter of Latin-1 and the few Latin letters of
// Windows-1252 through `map`; other bytes are copied.
template <class Map>
std::string mapLetters(std::string_view s, Map map)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = seqLength(c);
        if (n == 1) {
            out += static_cast<char>(map(c));
            ++i;
            continue;
        }
        // A two-byte lead at the very end has no second byte, so it is copied unchanged by the
        // step below.
        if (n == 2 && i + 1 < s.size()) {
            // The code point is the lead's low 5 bits followed by the next byte's low 6 bits: 0xC3
            // 0xA9 gives (3<<6)|0x29 = 0xE9.
            unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            appendUtf8(out, map(cp));
            i += 2;
            continue;
        }
        // Three- and four-byte sequences are copied as they are, so no letter above U+07FF is ever
        // mapped.
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace

std::string RTrim(std::string_view s)
{
    // Only spaces count as blanks; tabs and other whitespace are kept.
    size_t end = s.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

std::string LTrim(std::string_view s)
{
    size_t begin = s.find_first_not_of(' ');
    return begin == std::string_view::npos ? std::string() : std::string(s.substr(begin));
}

std::string Trim(std::string_view s)
{
    return LTrim(RTrim(s));
}

int Len(std::string_view s)
{
    int n = 0;
    // On a truncated sequence the step can jump past the end, and the loop condition then ends the
    // count.
    for (size_t i = 0; i < s.size(); i += seqLength(static_cast<unsigned char>(s[i]))) ++n;
    return n;
}

std::string PadR(std::string_view s, int length, char fill)
{
    if (length <= 0) return {};
    int have = Len(s);
    // The cut counts characters, not bytes: PadR("héllo", 3) keeps "hél", which is 4 bytes.
    if (have >= length) return std::string(s.substr(0, byteOffsetOf(s, length)));
    return std::string(s) + std::string(static_cast<size_t>(length - have), fill);
}

std::string PadL(std::string_view s, int length, char fill)
{
    if (length <= 0) return {};
    int have = Len(s);
    // The cut also keeps the leftmost characters, the same as PadR.
    if (have >= length) return std::string(s.substr(0, byteOffsetOf(s, length)));
    return std::string(static_cast<size_t>(length - have), fill) + std::string(s);
}

std::string Upper(std::string_view s)
{
    return mapLetters(s, [](unsigned cp) -> unsigned {
        if (cp >= 'a' && cp <= 'z') return cp - 0x20;
        // Latin-1 lower-case letters 0xE0–0xFE, leaving out 0xF7 (÷), sit 0x20 above their
        // capitals; ÿ (0xFF) has its capital at U+0178.
        if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) return cp - 0x20;
        if (cp == 0xFF) return 0x178;
        // š, œ and ž sit one above their capitals U+0160, U+0152 and U+017D.
        if (cp == 0x161 || cp == 0x153 || cp == 0x17E) return cp - 1;
        return cp;
    });
}

std::string Lower(std::string_view s)
{
    return mapLetters(s, [](unsigned cp) -> unsigned {
        if (cp >= 'A' && cp <= 'Z') return cp + 0x20;
        if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
        if (cp == 0x178) return 0xFF;
        if (cp == 0x160 || cp == 0x152 || cp == 0x17D) return cp + 1;
        return cp;
    });
}

std::string Str(double number, int length, int decimals)
{
    if (length <= 0) return {};
    if (decimals < 0) decimals = 0;
    // NaN and the infinities fill the width with asterisks, the same as a number that does not
    // fit.
    if (!std::isfinite(number)) return std::string(static_cast<size_t>(length), '*');
    long double scale = std::pow(10.0L, decimals);
    long double scaled = static_cast<long double>(number) * scale;
    // A tiny nudge away from zero so that 2.675 (stored as 2.67499...) rounds as written.
    scaled += (scaled < 0 ? -1.0L : 1.0L) * std::fabs(scaled) * 1e-15L;
    // std::round takes halves away from zero: -1.5 with 0 decimals gives -2.
    long double rounded = std::round(scaled) / scale;
    if (rounded == 0) rounded = 0;  // no "-0"
    char buf[400];
    int n = std::snprintf(buf, sizeof buf, "%.*Lf", decimals, rounded);
    // The text must fit the length: Str(12345, 4) gives "****", while Str(3.5, 5) rounds to "4"
    // and pads it with four blanks on the left.
    if (n <= 0 || n > length || n >= static_cast<int>(sizeof buf)) {
        return std::string(static_cast<size_t>(length), '*');
    }
    return std::string(static_cast<size_t>(length - n), ' ') + buf;
}

double Val(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string number;
    // At most one sign is taken, and only directly after the blanks.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) number += text[i++];
    bool point = false, digits = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            // Only the first point is taken and a second one ends the number, so Val("1.2.3")
            // gives 1.2. An exponent also ends it, so Val("1e3") gives 1.
            point = true;
        } else {
            break;
        }
    }
    // A sign or a point with no digit gives 0, so strtod never sees a bare "-" or ".".
    if (!digits) return 0.0;
    return std::strtod(number.c_str(), nullptr);
}

} // namespace platform
