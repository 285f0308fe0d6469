/*
 * Checks how a version text is read, compared and judged against the program's own version. The
 * first two tests use tables of cases: one for the parsing and ordering functions, one for the
 * notice a command raises when the database version differs. The agreement tests share a fixture
 * whose start() plays one launch, and its state passes from launch to launch through the settings
 * store and the registry. The order of statements in those tests therefore matters, since each
 * launch is judged by what the earlier ones left behind.
 */
#include "startup/version_gate.h"
#include "data/settings_store.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/paths.h"
#include "platform/desktop/registry.h"
#include "support/program_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using start_check::program_version;
using start_check::program_version_text;
using start_check::Version;
using start_check::version_text;

// The versions right after and right before this program's.
QString newer_text()
{
    // Only the minor moves, so 3.9 gives 3.10 and not 4.
    const Version p = program_version();
    return version_text({p.major, p.minor + 1});
}
QString older_text()
{
    const Version p = program_version();
    // A minor of 0 has nothing below it, so the step goes to minor 9 of the major before: 3.5
    // gives 3.4, while 3.0 gives 2.9.
    return version_text(p.minor > 0 ? Version{p.major, p.minor - 1} : Version{p.major - 1, 9});
}

TEST(Versions, ReadAndComparedAsMajorAndMinorNumbers)
{
    struct Case {
        QString text;
        // The leading reading drops text after the number, the exact one rejects it: "4.2 版" gives
        // 4.2 and nothing. Blanks around the number pass both, a missing minor counts as 0, and a
        // major too large for an int stops at 2147483647.
        std::optional<Version> leading, exact;
    } cases[] = {
        {QStringLiteral("3.5"), Version{3, 5}, Version{3, 5}},
        {QStringLiteral("3.10"), Version{3, 10}, Version{3, 10}},
        {QStringLiteral(" 2 "), Version{2, 0}, Version{2, 0}},
        {QStringLiteral("1.0"), Version{1, 0}, Version{1, 0}},
        {QStringLiteral("4.2 版"), Version{4, 2}, std::nullopt},
        {QStringLiteral("7."), Version{7, 0}, std::nullopt},
        {QStringLiteral("V3"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {QStringLiteral("99999999999.1"), Version{2147483647, 1}, Version{2147483647, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start_check::leading_version(c.text), c.leading) << c.text.toStdString();
        EXPECT_EQ(start_check::exact_version(c.text), c.exact) << c.text.toStdString();
    }
    // A minor of 10 follows 9 and stays before the next major; a decimal
    // reading would take 3.10 for 3.1, and a minor of 10 for the next major.
    EXPECT_LT(start_check::version_value(QStringLiteral("3.9")), start_check::version_value(QStringLiteral("3.10")));
    EXPECT_LT(start_check::version_value(QStringLiteral("3.10")), start_check::version_value(QStringLiteral("4")));
    EXPECT_LT(start_check::version_value(QStringLiteral("3.2")), start_check::version_value(QStringLiteral("3.10")));
    EXPECT_EQ(version_text({3, 10}), QStringLiteral("3.10"));
    // A minor of 0 is left out of the text, so {2, 0} comes back as "2", not "2.0".
    EXPECT_EQ(version_text({2, 0}), QStringLiteral("2"));
    EXPECT_EQ(version_text({3, 5}), QStringLiteral("3.5"));
}

TEST(VersionCheck, OnlyTheProgramsOwnDatabaseVersionLetsACommandRun)
{
    dialogs::Recorder recorder;
    // Expected for an older database, and equally for an empty or unreadable version text; the \r
    // are the line breaks of the notice.
    const QString lines = QStringLiteral(
        "主程序已升级，需系统管理员：\r  2) 执行【系统设置→操作员管理→更新全部用户操作权限】\r     设置后即可正常使用");
    struct Case {
        QString database;
        bool ok;
        QString notice;
        int timeout;
    } cases[] = {
        {program_version_text(), true, QString(), 0},
        {newer_text(), false, QStringLiteral("程序已升级，请使用最新版本"), 3000},
        {older_text(), false, lines, 8000},
        {version_text({program_version().major, 10}), program_version().minor == 10,
         QStringLiteral("程序已升级，请使用最新版本"), 3000},
        {QString(), false, lines, 8000},
        {QStringLiteral("abc"), false, lines, 8000},
        // A version text is read by its leading number.
        {QStringLiteral(" ") + program_version_text() + QStringLiteral(" 版"), true, QString(), 0},
    };
    for (const Case& c : cases) {
        ShellState s;
        s.database_version = c.database;
        // One recorder serves all cases, so the calls of the case before must go or the count of
        // one below would fail.
        recorder.clear();
        EXPECT_EQ(start_check::version_check(s), c.ok) << c.database.toStdString();
        if (c.ok) {
            EXPECT_TRUE(recorder.calls.empty());
            continue;
        }
        // ASSERT rather than EXPECT: without a recorded call, calls[0] would read past the end.
        ASSERT_EQ(recorder.calls.size(), 1u);
        EXPECT_EQ(recorder.calls[0].text, c.notice);
        EXPECT_EQ(recorder.calls[0].timeout_ms, c.timeout);
        EXPECT_EQ(recorder.calls[0].style, int(dialogs::None));
    }
}

class Agreement : public ::testing::Test {
protected:
    // The members are built before this body runs, so config already has its path here.
    Agreement() { qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit()); }
    ~Agreement() override
    {
        // Runs before the members are destroyed, so the variable never names a folder already
        // removed.
        qunsetenv("QUENVOR_CONFIG_DIR");
        wallclock::set_now(QDateTime());
    }
    // One start of the main window: whether the agreement was shown.
    bool start(bool accept = true)
    {
        bool shown = false;
        // The grid is fetched anew at each start, so cells changed between two starts count. The
        // callback stands in for the dialog and records the acceptance itself before it returns
        // true.
        const bool go_on = start_check::version_registry_check(settings_store::grid(), [&] {
            shown = true;
            if (accept) start_check::record_acceptance();
            return accept;
        });
        // Only a refusal of a shown agreement stops the start; with accept false and nothing
        // shown, it must still go on.
        EXPECT_EQ(go_on, accept || !shown);
        return shown;
    }
    QString registry_value()
    {
        // A missing value reads as an empty text, which is how the tests see that nothing was
        // recorded.
        const auto e = registry::read(start_check::kRegistryVersionKey);
        return e ? e->text : QString();
    }
    // GoogleTest builds a new fixture for each test, so no test finds the settings folder of
    // another.
    QTemporaryDir config;
    ProgramFolder home;
};

TEST_F(Agreement, ShownOnceOnANewComputerAndRecordedOnAcceptance)
{
    wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    EXPECT_TRUE(start());
    EXPECT_EQ(registry_value(), program_version_text());
    EXPECT_EQ(settings_store::cell(settings_store::cells::kAgreementFolder), paths::program_folder());
    EXPECT_EQ(settings_store::cell(settings_store::cells::kFirstAcceptance), QStringLiteral("20261215"));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kRepairCount), QStringLiteral("0"));
    EXPECT_FALSE(start());

    // Another folder: shown again; the date of the first acceptance stays.
    wallclock::set_now(QDateTime(QDate(2027, 1, 3), QTime(9, 0)));
    settings_store::system_set_save(settings_store::cells::kAgreementFolder, QStringLiteral("/opt/elsewhere"));
    // A count other than 0, so that the 0 expected below proves that accepting again resets it.
    settings_store::system_set_save(settings_store::cells::kRepairCount, QStringLiteral("2"));
    EXPECT_TRUE(start());
    EXPECT_EQ(settings_store::cell(settings_store::cells::kAgreementFolder), paths::program_folder());
    EXPECT_EQ(settings_store::cell(settings_store::cells::kFirstAcceptance), QStringLiteral("20261215"));
    EXPECT_EQ(settings_store::cell(settings_store::cells::kRepairCount), QStringLiteral("0"));
}

TEST_F(Agreement, EveryDifferenceShowsItAndARefusalRecordsNothing)
{
    EXPECT_TRUE(start(false));
    EXPECT_EQ(registry_value(), QString());
    EXPECT_TRUE(settings_store::cell(settings_store::cells::kAgreementFolder).isEmpty());

    // This acceptance sets the matching state from which the differences below depart one at a
    // time.
    EXPECT_TRUE(start());
    // A database of another version.
    settings_store::system_set_save(settings_store::cells::kDatabaseVersion, older_text());
    EXPECT_TRUE(start());
    settings_store::system_set_save(settings_store::cells::kDatabaseVersion, program_version_text());
    EXPECT_FALSE(start());
    // A newer program ran here: its value stays and the agreement comes every time.
    const QString newer = version_text({program_version().major + 1, 0});
    registry::write_string(start_check::kRegistryVersionKey, newer);
    EXPECT_TRUE(start());
    // The second start follows an acceptance and still shows the agreement, because accepting does
    // not overwrite the newer version in the registry.
    EXPECT_TRUE(start());
    EXPECT_EQ(registry_value(), newer);
    // A settings grid that could not be read counts as different.
    registry::write_string(start_check::kRegistryVersionKey, program_version_text());
    // The registry was put back to the program's own version first, so the failed row set is what
    // makes the agreement needed.
    EXPECT_TRUE(start_check::agreement_needed(db::RowSet::failure(QStringLiteral("x"))));
}

}  // namespace
