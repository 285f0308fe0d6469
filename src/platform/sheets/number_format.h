// What a number format of a workbook shows of a number: the number, a day or
// a time of day. It holds no Qt, so that the .xls reading program takes it too.
#pragma once

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace number_format {

// A day (with a time or without), a time of day, or an elapsed time: the
// hours, minutes or seconds of a format such as [h]:mm:ss, which count on
// past a day.
enum class Shows { Number, Day, Time, Elapsed };

// Whose built-in formats a workbook shows by their numbers where it names
// no code for them: those of a Chinese workbook, or of a Japanese or Korean
// one, which differ in 34, 35, 55 and 56.
enum class BuiltIns { Chinese, JapaneseKorean };

// The built-in formats of an .xls workbook of the code page: Japanese (932,
// Mac 10001) and Korean (949, Mac 10003) ones; every other, and every .xlsx
// (which names no code page), Chinese, as the users of this program write them.
inline BuiltIns built_ins_of_code_page(int code_page)
{
    const bool japanese_korean = code_page == 932 || code_page == 949 || code_page == 10001 || code_page == 10003;
    return japanese_korean ? BuiltIns::JapaneseKorean : BuiltIns::Chinese;
}

// What one section of a code (UTF-8) shows of a number, the section
// starting at from; end is set to where it ends (its ";", or the end of the
// code). A section writes a year, a month, a day or a day of the week (aaa,
// aaaa) (a day); else an elapsed time such as [h] (an elapsed time); else an
// hour, a minute or a second (a time of day); else it shows the number.
// Quoted text, escaped and padding characters, [...] sections (a locale, a
// colour, a condition), General, the exponent of a scientific format and
// AM/PM are no part of that; an m is a minute next to an hour or a second,
// else a month.
inline Shows section_shows(std::string_view code, std::size_t from, std::size_t& end)
{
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
    end = code.size();
    for (std::size_t i = from; i < code.size(); ++i) {
        const char ch = code[i];
        if (ch == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (ch == '[') {
            const std::size_t close = std::min(code.find(']', i + 1), code.size());
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            const char first = inside.empty() ? 0 : lower(inside[0]);
            // [h], [mm], [ss]: an elapsed time, its minutes never a month.
            if ((first == 'h' || first == 'm' || first == 's') &&
                std::all_of(inside.begin(), inside.end(), [&](char c) { return lower(c) == first; }))
                tokens += char(first - 'a' + 'A');
            i = close;
        } else if (ch == '\\' || ch == '_' || ch == '*') {
            ++i;
        } else if (ch == ';') {
            end = i;
            break;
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
    if (tokens.find("aaa") != std::string::npos) return Shows::Day;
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

// What the format of id shows of a number. Where the workbook names no code
// for id (named is nullopt), its built-in meaning: a day (with a time or
// without), of those of the Chinese, Japanese and Korean workbooks too, a
// time alone or an elapsed time. Where it names one, the code alone decides,
// whatever the number: what its first section shows.
inline Shows shows(int id, std::optional<std::string_view> named, BuiltIns built_ins = BuiltIns::Chinese)
{
    if (!named) {
        // 32 and 33 (h"时"mm"分", h"时"mm"分"ss"秒") are times in every East
        // Asian locale; 34, 35, 55 and 56 are 上午/下午h"时"mm"分"… in a
        // Chinese workbook, a year and month or a month and day in a
        // Japanese or Korean one.
        const bool times_here = built_ins == BuiltIns::Chinese;
        if (id == 32 || id == 33 || (times_here && (id == 34 || id == 35 || id == 55 || id == 56))) return Shows::Time;
        if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return Shows::Day;
        if (id == 46) return Shows::Elapsed;  // [h]:mm:ss
        if ((id >= 18 && id <= 21) || id == 45 || id == 47) return Shows::Time;
        return Shows::Number;
    }
    std::size_t end = 0;
    return section_shows(*named, 0, end);
}

// Whether some section of the code shows a day or a time.
inline bool shows_a_day_or_time(std::string_view code)
{
    for (std::size_t from = 0; from <= code.size();) {
        std::size_t end = 0;
        if (section_shows(code, from, end) != Shows::Number) return true;
        from = end + 1;
    }
    return false;
}

// The texts the sections of a code show where they show no number: for a
// positive number, a negative one and zero, the text of the section that
// number falls into when that section holds no day, time or digit that shows
// (zero, in a section of its own, shows no digit at # or ?), General or @;
// nullopt where the number shows. A code of one section takes every number,
// of two the negative ones in the second, of three or four zero in the
// third. Quoted and escaped
// characters and those that are no format token are the text; padding (_x),
// fill (*x) and [...] (a colour, a locale) are none. A code whose sections
// carry conditions ([>100]) shows every number.
class SectionTexts {
public:
    SectionTexts() = default;
    explicit SectionTexts(std::string_view code)
    {
        if (code.empty()) return;
        std::array<std::string_view, 3> sections;
        int count = 0;
        std::size_t begin = 0;
        const auto cut = [&](std::size_t end) {
            if (count < 3) sections[std::size_t(count)] = code.substr(begin, end - begin);
            ++count;
            begin = end + 1;
        };
        for (std::size_t i = 0; i < code.size(); ++i) {
            const char ch = code[i];
            if (ch == '"') {
                i = std::min(code.find('"', i + 1), code.size());
            } else if (ch == '\\' || ch == '_' || ch == '*') {
                ++i;
            } else if (ch == '[') {
                const char first = i + 1 < code.size() ? code[i + 1] : 0;
                if (first == '<' || first == '>' || first == '=') return;  // a condition
                i = std::min(code.find(']', i + 1), code.size());
            } else if (ch == ';') {
                cut(i);
            }
        }
        cut(code.size());
        count_ = std::min(count, 3);
        for (int k = 0; k < count_; ++k) texts_[std::size_t(k)] = text_of(sections[std::size_t(k)], k == 2);
        // A code of one section takes the negative numbers too; of one or
        // two, zero falls into the first.
        if (count_ == 1) texts_[1] = texts_[0];
        if (count_ < 3) texts_[2] = texts_[0];
    }

    // The text v shows, or nullopt where it shows the number.
    const std::optional<std::string>& of(double v) const
    {
        static const std::optional<std::string> none;
        if (count_ == 0 || v != v) return none;
        return texts_[v > 0 ? 0 : v < 0 ? 1 : 2];
    }

private:
    // The text of a section, nullopt when it shows the number; in the section
    // of zero a # or ? shows nothing, and a . or , beside them separates
    // digits.
    static std::optional<std::string> text_of(std::string_view s, bool zero)
    {
        std::string text;
        const bool digits = s.find_first_of("#?") != std::string_view::npos;
        // The bytes of the (UTF-8) character at i.
        const auto width = [&](std::size_t i) {
            const unsigned char b = static_cast<unsigned char>(s[i]);
            const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return std::min(n, s.size() - i);
        };
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char ch = s[i];
            if (ch == '"') {
                const std::size_t end = std::min(s.find('"', i + 1), s.size());
                text.append(s.substr(i + 1, end - i - 1));
                i = end;
            } else if (ch == '\\') {
                if (i + 1 < s.size()) text.append(s.substr(i + 1, width(i + 1)));
                i += i + 1 < s.size() ? width(i + 1) : 0;
            } else if (ch == '_' || ch == '*') {
                i += i + 1 < s.size() ? width(i + 1) : 0;
            } else if (ch == '[') {
                const std::size_t end = std::min(s.find(']', i + 1), s.size());
                const std::string_view inside = s.substr(i + 1, end - i - 1);
                if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H' || inside[0] == 'm' || inside[0] == 'M' ||
                                        inside[0] == 's' || inside[0] == 'S'))
                    return std::nullopt;  // an elapsed time
                i = end;
            } else if (ch == '0' || ch == '@' || ((ch == '#' || ch == '?') && !zero) || (ch >= 'a' && ch <= 'z') ||
                       (ch >= 'A' && ch <= 'Z')) {
                return std::nullopt;  // a digit, a text, General, a day or a time
            } else if (ch != '#' && ch != '?' && !(digits && (ch == '.' || ch == ','))) {
                const std::size_t n = width(i);
                text.append(s.substr(i, n));
                i += n - 1;
            }
        }
        return text;
    }

    int count_ = 0;                                    // of sections, up to three; 0 where every number shows
    std::array<std::optional<std::string>, 3> texts_;  // of a positive number, a negative one, zero
};

// What a cell format shows of a number: its first section's kind, and, in a
// code that shows a day or a time, the texts of its sections that show no
// number.
struct Format {
    Shows shows = Shows::Number;
    SectionTexts texts;
};

// The format of id, given the code the workbook names for it (an empty code
// names none). Only a code that shows a day or a time in some section shows
// texts in place of numbers: in any other, a section of text alone is how a
// number looks (the "-" of an accounting format's zero, a label, ;;; that
// hides it), while the cell's value stays the number.
inline Format format_of(int id, std::optional<std::string_view> code, BuiltIns built_ins = BuiltIns::Chinese)
{
    if (code && code->empty()) code.reset();
    return {shows(id, code, built_ins), code && shows_a_day_or_time(*code) ? SectionTexts(*code) : SectionTexts()};
}

}  // namespace number_format
