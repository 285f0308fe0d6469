// What a number format of a workbook shows of a number: the number, a day or
// a time of day. It holds no Qt, so that the .xls reading program takes it too.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace number_format {

// A day (with a time or without), a time of day, or an elapsed time: the
// hours, minutes or seconds of a format such as [h]:mm:ss, which count on
// past a day.
enum class Shows { Number, Day, Time, Elapsed };

// The built-in formats of a day (with a time or without), of those of the
// Chinese, Japanese and Korean workbooks too, of a time alone and of an
// elapsed time, as the format of that id shows when the workbook names no
// code for it; otherwise the code (UTF-8), read as the format reads it: its
// first section writes a year, a month or a day (a day); else an elapsed
// time such as [h] (an elapsed time); else an hour, a minute or a second (a
// time of day); else it shows the number. Quoted text, escaped and padding
// characters, [...] sections (a locale, a colour, a condition), General, the
// exponent of a scientific format and AM/PM are no part of that; an m is a
// minute next to an hour or a second, else a month.
inline Shows shows(int id, std::string_view code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return Shows::Day;
    if (id == 46) return Shows::Elapsed;  // [h]:mm:ss
    if ((id >= 18 && id <= 21) || id == 45 || id == 47) return Shows::Time;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    auto starts = [&](std::size_t i, std::string_view word) {
        if (code.size() - i < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (lower(code[i + k]) != word[k]) return false;
        return true;
    };
    // The letters that are format tokens, lower case, in order (H, M and S
    // for the hours, minutes and seconds of an elapsed time).
    std::string tokens;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char ch = code[i];
        if (ch == '"') {
            const std::size_t end = code.find('"', i + 1);
            i = end == std::string_view::npos ? code.size() : end;
        } else if (ch == '[') {
            const std::size_t end = std::min(code.find(']', i + 1), code.size());
            const std::string_view inside = code.substr(i + 1, end - i - 1);
            const char first = inside.empty() ? 0 : lower(inside[0]);
            // [h], [mm], [ss]: an elapsed time, its minutes never a month.
            if ((first == 'h' || first == 'm' || first == 's') &&
                std::all_of(inside.begin(), inside.end(), [&](char c) { return lower(c) == first; }))
                tokens += char(first - 'a' + 'A');
            i = end;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == ';') {
            break;  // the first section decides
        } else if (starts(i, "general")) {
            i += 6;
        } else if (starts(i, "am/pm")) {
            i += 4;
        } else if (starts(i, "a/p")) {
            i += 2;
        } else if ((ch == 'e' || ch == 'E') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            ++i;  // the exponent of 0.00E+00
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) {
            tokens += lower(ch);
        } else if (ch == ':') {
            tokens += ch;  // a time's separator keeps the minutes apart from a month
        }
    }
    bool time = false, elapsed = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const char t = tokens[i];
        if (t == 'y' || t == 'd' || t == 'e') return Shows::Day;
        if (t == 'H' || t == 'M' || t == 'S') elapsed = true;
        if (t == 'h' || t == 's') time = true;
        if (t != 'm') continue;
        std::size_t b = i;
        while (b > 0 && (tokens[b - 1] == 'm' || tokens[b - 1] == ':')) --b;
        std::size_t a = i + 1;
        while (a < tokens.size() && (tokens[a] == 'm' || tokens[a] == ':')) ++a;
        const bool minute = (b > 0 && (tokens[b - 1] == 'h' || tokens[b - 1] == 'H')) ||
                            (a < tokens.size() && (tokens[a] == 's' || tokens[a] == 'S'));
        if (!minute) return Shows::Day;
        time = true;
    }
    return elapsed ? Shows::Elapsed : time ? Shows::Time : Shows::Number;
}

}  // namespace number_format
