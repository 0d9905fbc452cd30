/*
 * Converts Date values to and from the "MM/DD/YY" display text and the "YYYYMMDD" storage text,
 * and reads the date and time from the local clock. Every conversion checks isValidDate, so bad
 * text gives the empty date and an invalid date gives blanks of the format's width.
 */
#include "platform/runtime/dates.h"

#include <cstdio>
#include <ctime>

namespace platform {

namespace {

bool digitsOnly(std::string_view s)
{
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    // An empty run counts as not digits, so "//24" is refused rather than read as zero.
    return !s.empty();
}

int toInt(std::string_view s)
{
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

} // namespace

Date Today()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

bool isValidDate(const Date& d)
{
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int max = days[d.month - 1];
    // Gregorian rule: 2000 is a leap year and 1900 is not, so "02/29/1900" is refused.
    bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    if (d.month == 2 && leap) max = 29;
    return d.day <= max;
}

std::string DToC(const Date& d)
{
    if (!isValidDate(d)) return "  /  /  ";
    char buf[16];
    // Only the last two year digits are kept: March 5, 2024 gives "03/05/24".
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
    return buf;
}

Date CToD(std::string_view text)
{
    size_t s1 = text.find('/');
    if (s1 == std::string_view::npos) return {};
    size_t s2 = text.find('/', s1 + 1);
    if (s2 == std::string_view::npos) return {};
    // Leading blanks of the month and trailing blanks of the year are trimmed, so " 3/05/24" reads
    // as March 5, 2024; the day is not trimmed.
    std::string_view m = text.substr(0, s1), d = text.substr(s1 + 1, s2 - s1 - 1), y = text.substr(s2 + 1);
    while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
    while (!y.empty() && y.back() == ' ') y.remove_suffix(1);
    if (!digitsOnly(m) || !digitsOnly(d) || !digitsOnly(y) || m.size() > 2 || d.size() > 2) return {};
    int year = toInt(y);
    if (y.size() <= 2) {
        // Two-digit years pivot at 50: "49" becomes 2049, "50" becomes 1950, and a one-digit "7"
        // becomes 2007.
        year += year < 50 ? 2000 : 1900;
    } else if (y.size() != 4) {
        return {};
    }
    Date r{year, toInt(m), toInt(d)};
    return isValidDate(r) ? r : Date{};
}

std::string DToS(const Date& d)
{
    if (!isValidDate(d)) return "        ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

Date SToD(std::string_view text)
{
    if (text.size() != 8 || !digitsOnly(text)) return {};
    Date r{toInt(text.substr(0, 4)), toInt(text.substr(4, 2)), toInt(text.substr(6, 2))};
    return isValidDate(r) ? r : Date{};
}

std::string Time()
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace platform
