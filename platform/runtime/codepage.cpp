/*
 * Converts text between Windows-1252 bytes and UTF-8. Bytes below 0x80 and from 0xA0 to 0xFF equal
 * their code points, and only 0x80..0x9F go through kHigh, which cp1252ToUtf8 indexes forward and
 * toByte searches backward. Both converters hand pure ASCII input back unchanged before any
 * per-byte work.
 */
#include "platform/runtime/codepage.h"

namespace platform {

namespace {

// Code points of the bytes 0x80..0x9F; the unassigned ones stand for themselves.
const unsigned short kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Gives the Windows-1252 byte for a code point, or -1 when no byte holds it; a linear search is
// enough because only the 32 table entries lie outside the direct ranges.
int toByte(unsigned cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == cp) return 0x80 + i;
    }
    return -1;
}

bool isAscii(std::string_view s)
{
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

} // namespace

void appendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // Two bytes carry 11 bits: for 0xE9, 0xC0|(0xE9>>6) gives 0xC3 and 0x80|(0xE9&0x3F) gives
        // 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Three bytes carry 16 bits, which covers every kHigh entry.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string cp1252ToUtf8(std::string_view bytes)
{
    if (isAscii(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            appendUtf8(out, kHigh[c - 0x80]);
        } else {
            appendUtf8(out, c);
        }
    }
    return out;
}

bool utf8ToCp1252(std::string_view utf8, std::string& out, std::string* bad)
{
    if (isAscii(utf8)) {
        out.assign(utf8);
        return true;
    }
    out.clear();
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte sets the sequence length; a stray continuation byte or any other invalid
        // lead gives n == 0, and the input is refused.
        int n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = n != 0 && i + n <= utf8.size();
        unsigned cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; ok && k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: 0xC3 0xA9 gives (0x03<<6)|0x29 = 0xE9, which
            // toByte returns as the byte 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms are not valid UTF-8.
        if (ok && ((n == 2 && cp < 0x80) || (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000))) ok = false;
        int b = ok ? toByte(cp) : -1;
        if (b < 0) {
            // `bad` receives the whole sequence when it decoded but has no byte, and only the lead
            // byte when it was malformed.
            if (bad) *bad = std::string(utf8.substr(i, ok ? n : 1));
            return false;
        }
        out += static_cast<char>(b);
        i += n;
    }
    return true;
}

} // namespace platform
