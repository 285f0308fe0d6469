// The characters XML allows in a document, as the parts of a package must
// hold them: tab, line feed, carriage return and every character from U+0020
// on, except the surrogates, U+FFFE and U+FFFF. A part holding another one,
// written as it is or as a character reference (&#0;, &#x1;), is no
// well-formed XML; such a character never reaches a value or a message, so
// the part is told by the place and the code of the character alone.
#pragma once

#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>

namespace xml_chars {

constexpr bool allowed(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// A byte of UTF-8 text that is a control character XML forbids.
constexpr bool forbidden_byte(unsigned char b)
{
    return b < 0x20 && b != 0x9 && b != 0xA && b != 0xD;
}

// The index of the first byte in [p, p + n) that is a control character XML
// forbids; n when there is none.
std::size_t first_forbidden_byte(const char* p, std::size_t n);

// The number a character reference stands for, given what lies between "&"
// and ";" ("#48", "#x30"); nullopt when that is no character reference or
// its number is past any character.
std::optional<char32_t> reference(std::string_view between);

struct Forbidden {
    std::size_t at = 0;  // the byte (from 0) where the character, or its reference, begins
    char32_t code = 0;
};

// The first character XML forbids in the bytes of a whole part, as it stands
// or as a reference outside comments and sections of character data (where
// a reference is text); nullopt when there is none.
std::optional<Forbidden> first_forbidden(std::string_view xml);

// The character as an error tells it: "有XML不允许的字符（0x01），第12字节"
// (the byte from 1).
QString told(const Forbidden& f);

}  // namespace xml_chars
