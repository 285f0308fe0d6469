/*
 * Finds control characters and character references that XML forbids in the bytes of a part, and
 * words the finding for an error. first_forbidden runs the byte search over the whole text, then
 * walks from one "&" or "<" to the next, handing what lies between "&" and ";" to reference. No
 * XML tree is built and no state is kept between calls.
 */
#include "platform/package/xml_chars.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace xml_chars {

std::size_t first_forbidden_byte(const char* p, std::size_t n)
{
    std::size_t i = 0;
    // Eight bytes at a time while none of them is below 0x20.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        // Taking 0x20 from a smaller byte sets its high bit (0x0A gives 0xEA), while ~w drops
        // bytes from 0x80 on, so UTF-8 text passes here. A tab or line feed stops the skip as
        // well, hence the check byte by byte below.
        if (((w - 0x20 * kOnes) & ~w & kHigh) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (forbidden_byte(static_cast<unsigned char>(p[k]))) return k;
    }
    for (; i < n; ++i)
        if (forbidden_byte(static_cast<unsigned char>(p[i]))) return i;
    return n;
}

std::optional<char32_t> reference(std::string_view between)
{
    if (between.size() < 2 || between[0] != '#') return std::nullopt;
    const bool hex = between[1] == 'x';
    const std::string_view digits = between.substr(hex ? 2 : 1);
    if (digits.empty()) return std::nullopt;
    std::uint32_t v = 0;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
    // An overflowing number fails by its error code, trailing text as in "#12a" by the end
    // pointer.
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return std::nullopt;
    return char32_t(v);
}

std::optional<Forbidden> first_forbidden(std::string_view xml)
{
    if (const std::size_t b = first_forbidden_byte(xml.data(), xml.size()); b < xml.size())
        return Forbidden{b, char32_t(static_cast<unsigned char>(xml[b]))};
    for (std::size_t i = 0; (i = xml.find_first_of("&<", i)) != std::string_view::npos;) {
        const std::string_view at = xml.substr(i);
        if (at[0] == '<') {
            // References in a comment or a section of character data are text.
            const auto skip = [&](std::string_view open, std::string_view close) {
                if (at.substr(0, open.size()) != open) return false;
                const std::size_t end = xml.find(close, i + open.size());
                // An unclosed section runs to the end of the text, which ends the loop.
                i = end == std::string_view::npos ? xml.size() : end + close.size();
                return true;
            };
            if (!skip("<!--", "-->") && !skip("<![CDATA[", "]]>")) ++i;
            continue;
        }
        // A reference is a few characters long: no further ";" ends one.
        const std::size_t semi = at.substr(0, 16).find(';');
        if (semi != std::string_view::npos) {
            // For "&#x1;" semi is 4, so the three characters "#x1" are handed on.
            const std::optional<char32_t> c = reference(at.substr(1, semi - 1));
            if (c && !allowed(*c)) return Forbidden{i, *c};
        }
        ++i;
    }
    return std::nullopt;
}

QString told(const Forbidden& f)
{
    return QStringLiteral("有XML不允许的字符（0x%1），第%2字节")
        .arg(QString::number(uint(f.code), 16).toUpper().rightJustified(2, QLatin1Char('0')))
        .arg(qulonglong(f.at) + 1);
}

}  // namespace xml_chars
