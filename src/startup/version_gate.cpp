#include "startup/version_gate.h"

#include "data/settings_store.h"
#include "inspection/numbers.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/registry.h"

#include <cmath>

namespace start_check {

namespace {

bool same(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

// The registry's program version; nullopt when the value is missing or no number.
std::optional<double> registry_version()
{
    const auto e = registry::read(kRegistryVersionKey);
    if (!e) return std::nullopt;
    if (e->kind == registry::Kind::DWord) return double(e->number);
    bool ok = false;
    const double v = e->text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

}  // namespace

double program_version()
{
    return QUENVOR_VERSION_MAJOR + QUENVOR_VERSION_MINOR / 10.0;
}

QString program_version_text()
{
    return db::shortest_decimal(program_version());
}

double numeric_value(const QString& text)
{
    return entry::leading_number(text);
}

bool version_check(const ShellState& shell)
{
    const double p = program_version();
    const double d = numeric_value(shell.database_version);
    if (same(d, p)) return true;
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
    const double p = program_version();
    const auto r = registry_version();
    if (!r || !same(*r, p)) return true;
    if (grid.failed() || grid.isEmpty()) return true;
    const QString db_version = settings_store::cell(grid, settings_store::cells::kDatabaseVersion).trimmed();
    bool ok = false;
    const double d = db_version.toDouble(&ok);
    if (!ok || !same(d, p)) return true;
    return settings_store::cell(grid, settings_store::cells::kAgreementFolder) != paths::program_folder();
}

bool version_registry_check(const db::RowSet& grid, const std::function<bool()>& show_agreement)
{
    const double p = program_version();
    if (agreement_needed(grid) && !show_agreement()) return false;
    const double r = registry_version().value_or(0.1);
    if (r < p && !same(r, p)) registry::write_string(kRegistryVersionKey, program_version_text());
    return true;
}

bool record_acceptance()
{
    bool ok = settings_store::system_set_save(settings_store::cells::kAgreementFolder, paths::program_folder());
    if (settings_store::cell(settings_store::cells::kFirstAcceptance).size() != 8)
        ok = settings_store::system_set_save(settings_store::cells::kFirstAcceptance, wallclock::today().toString(QStringLiteral("yyyyMMdd"))) && ok;
    ok = settings_store::system_set_save(settings_store::cells::kRepairCount, QStringLiteral("0")) && ok;
    return ok;
}

}  // namespace start_check
