#pragma once
// The dynamic value that every layer passes around: nothing (NIL), a logical,
// a number, a string (UTF-8) or a date.

#include <compare>
#include <string>
#include <variant>

namespace platform {

struct Date {
    int year = 0, month = 0, day = 0;
    bool isEmpty() const { return year == 0 && month == 0 && day == 0; }
    bool operator==(const Date&) const = default;
    auto operator<=>(const Date&) const = default;
};

using Value = std::variant<std::monostate, bool, double, std::string, Date>;

inline bool isNil(const Value& v) { return std::holds_alternative<std::monostate>(v); }
inline bool isLogical(const Value& v) { return std::holds_alternative<bool>(v); }
inline bool isNumber(const Value& v) { return std::holds_alternative<double>(v); }
inline bool isString(const Value& v) { return std::holds_alternative<std::string>(v); }
inline bool isDate(const Value& v) { return std::holds_alternative<Date>(v); }

// The contents when the value holds that kind, else the empty value of the kind.
inline std::string asString(const Value& v)
{
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}
inline double asNumber(const Value& v)
{
    if (const auto* d = std::get_if<double>(&v)) return *d;
    return 0.0;
}
inline bool asLogical(const Value& v)
{
    if (const auto* b = std::get_if<bool>(&v)) return *b;
    return false;
}
inline Date asDate(const Value& v)
{
    if (const auto* d = std::get_if<Date>(&v)) return *d;
    return {};
}

} // namespace platform
