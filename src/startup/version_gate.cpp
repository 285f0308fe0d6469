/*
 * Reads versions out of texts and compares the program's own version with those in the settings
 * grid and the registry. The parsing rests on version_at, which moves a position forward;
 * leading_version ignores what follows, while exact_version demands that the position has reached
 * the end. version_check guards commands, version_registry_check guards the start of the main
 * window, and record_acceptance writes the cells for the folder and first date of an acceptance.
 */
#include "startup/version_gate.h"

#include "data/settings_store.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/registry.h"

#include <algorithm>
#include <limits>

namespace start_check {

namespace {

// The digits from pos on as a number (saturating); pos moves past them.
int digits_at(const QString& text, qsizetype& pos)
{
    qint64 n = 0;
    // The limit is applied after each digit, so n * 10 + 9 stays far inside qint64 and a long row
    // of digits ends at the largest int instead of overflowing.
    for (; pos < text.size() && text.at(pos) >= QLatin1Char('0') && text.at(pos) <= QLatin1Char('9'); ++pos)
        n = std::min<qint64>(n * 10 + (text.at(pos).unicode() - '0'), std::numeric_limits<int>::max());
    return int(n);
}

bool is_digit_at(const QString& text, qsizetype pos)
{
    // A position past the end answers false, which lets version_at ask about pos + 1 without a
    // test of its own.
    return pos < text.size() && text.at(pos) >= QLatin1Char('0') && text.at(pos) <= QLatin1Char('9');
}

// The version at the start of text from pos on; pos ends behind it.
std::optional<Version> version_at(const QString& text, qsizetype& pos)
{
    if (!is_digit_at(text, pos)) return std::nullopt;
    Version v;
    v.major = digits_at(text, pos);
    // The dot is consumed only when a digit follows. "3." thus stops at the dot, and "3.5.1" stops
    // after the 5: leading_version reads 3.0 and 3.5, exact_version rejects both.
    if (pos < text.size() && text.at(pos) == QLatin1Char('.') && is_digit_at(text, pos + 1)) {
        ++pos;
        v.minor = digits_at(text, pos);
    }
    return v;
}

// The registry's program version; nullopt when the value is missing or no version.
std::optional<Version> registry_version()
{
    const auto e = registry::read(kRegistryVersionKey);
    if (!e) return std::nullopt;
    // A number value carries the major version alone; it is capped before the conversion so that
    // it cannot turn negative.
    if (e->kind == registry::Kind::DWord)
        return Version{int(std::min<quint32>(e->number, std::numeric_limits<int>::max())), 0};
    return exact_version(e->text);
}

}  // namespace

Version program_version()
{
    return {QUENVOR_VERSION_MAJOR, QUENVOR_VERSION_MINOR};
}

int program_revision()
{
    return QUENVOR_VERSION_PATCH;
}

QString version_text(Version version)
{
    QString text = QString::number(version.major);
    // Leaving out a zero minor number loses nothing: "3" is read back as 3.0.
    if (version.minor != 0) text += QLatin1Char('.') + QString::number(version.minor);
    return text;
}

QString program_version_text()
{
    return version_text(program_version());
}

std::optional<Version> leading_version(const QString& text)
{
    qsizetype pos = 0;
    while (pos < text.size() && text.at(pos).isSpace()) ++pos;
    return version_at(text, pos);
}

std::optional<Version> exact_version(const QString& text)
{
    const QString t = text.trimmed();
    qsizetype pos = 0;
    const auto v = version_at(t, pos);
    if (!v || pos != t.size()) return std::nullopt;
    return v;
}

Version version_value(const QString& text)
{
    return leading_version(text).value_or(Version{});
}

bool version_check(const ShellState& shell)
{
    const Version p = program_version();
    const Version d = version_value(shell.database_version);
    // A database text without a version counts as 0.0 and so lands in the branch for an older
    // database.
    if (d == p) return true;
    if (d > p) {
        dialogs::notice(QStringLiteral("程序已升级，请使用最新版本"), dialogs::None, 3000);
    } else {
        dialogs::notice(QStringLiteral("主程序已升级，需系统管理员：\r"
                                       "  2) 执行【系统设置→操作员管理→更新全部用户操作权限】\r"
                                       "     设置后即可正常使用"),
                        dialogs::None, 8000);
    }
    return false;
}

bool agreement_needed(const db::RowSet& grid)
{
    const Version p = program_version();
    const auto r = registry_version();
    // A registry value of another version, older or newer, asks for the agreement again.
    if (!r || *r != p) return true;
    if (grid.failed() || grid.isEmpty()) return true;
    const auto d = exact_version(settings_store::cell(grid, settings_store::cells::kDatabaseVersion));
    if (!d || *d != p) return true;
    // The folder is compared as text, so a program moved or copied elsewhere asks again.
    return settings_store::cell(grid, settings_store::cells::kAgreementFolder) != paths::program_folder();
}

bool version_registry_check(const db::RowSet& grid, const std::function<bool()>& show_agreement)
{
    // show_agreement runs only when it is needed, and a refusal leaves before the registry is
    // touched.
    if (agreement_needed(grid) && !show_agreement()) return false;
    // A missing or unreadable value counts as the oldest version.
    const Version r = registry_version().value_or(Version{0, 1});
    // A newer value in the registry is not lowered.
    if (r < program_version()) registry::write_string(kRegistryVersionKey, program_version_text());
    return true;
}

bool record_acceptance()
{
    // In the later steps "&& ok" stands behind the call, so each write is tried even after an
    // earlier one failed.
    bool ok = settings_store::system_set_save(settings_store::cells::kAgreementFolder, paths::program_folder());
    if (settings_store::cell(settings_store::cells::kFirstAcceptance).size() != 8)
        ok = settings_store::system_set_save(settings_store::cells::kFirstAcceptance, wallclock::today().toString(QStringLiteral("yyyyMMdd"))) && ok;
    ok = settings_store::system_set_save(settings_store::cells::kRepairCount, QStringLiteral("0")) && ok;
    return ok;
}

}  // namespace start_check
