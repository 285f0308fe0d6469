/*
 * Tests the system options: the flag digits and picture names, the server boxes, the switches that
 * write registry values, and the picture chooser. Saved options are read back through
 * settings_store and switch values through registry, so the tests see what was stored and not just
 * what a call returned. The session's copy of the flags is checked beside the stored cell, because
 * the two must change together or not at all. Dialogs are scripted and recorded.
 */
#include "admin/system_option.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/registry.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace cells = settings_store::cells;

class SystemOption : public ::testing::Test {
protected:
    // The members are built before this body runs, so the temporary directory already exists when
    // its path is taken.
    SystemOption() { qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit()); }
    // The variable belongs to the whole process and would reach later tests. This body runs before
    // the directory is removed.
    ~SystemOption() override { qunsetenv("QUENVOR_CONFIG_DIR"); }
    // Adds the root in front of the key, so the key constants are given without it. An absent
    // value comes back as an empty optional, which the delete check uses.
    static std::optional<registry::Entry> value(const QString& key, const char* name)
    {
        return registry::read(QStringLiteral("HKEY_CURRENT_USER\\") + key + QLatin1Char('\\') + QLatin1String(name));
    }
    QTemporaryDir config;
    ProgramFolder home;
    dialogs::Recorder rec;
};

TEST_F(SystemOption, FlagsReadPaddedAndSavedAsEightDigitsIntoTheCellAndTheSession)
{
    // Loading appends 101 zeros whatever the stored length, and does not fill up to a fixed width:
    // an empty cell gives 101 characters, "1" gives 102 and ten digits give 111.
    for (const char* stored : {"", "1", "10100011", "1111111111"}) {
        SCOPED_TRACE(stored);
        ASSERT_TRUE(settings_store::system_set_save(cells::kOptionFlags, QString::fromLatin1(stored)));
        const system_option::Loaded l = system_option::load(settings_store::grid());
        EXPECT_EQ(l.flags, QString::fromLatin1(stored) + QString(101, QLatin1Char('0')));
    }
    // The boxes of a stored "1": the first one ticked, all others clear.
    const QString flags = system_option::flags_text({true, false, false, false, false, false, false, false});
    // One digit per box, so eight boxes give eight digits, and the padding added on load is not
    // saved back.
    EXPECT_EQ(flags, QStringLiteral("10000000"));

    ShellState shell;
    // Starts from a different text, so that the equality below proves the save replaced it.
    shell.option_flags = QStringLiteral("1");
    // The names go in the order icon, splash, background. The empty third one is stored as empty.
    ASSERT_TRUE(system_option::save(shell, flags, {QStringLiteral("a.ico"), QStringLiteral("b.jpg"), QString()}));
    EXPECT_EQ(settings_store::cell(cells::kOptionFlags), QStringLiteral("10000000"));
    EXPECT_EQ(shell.option_flags, QStringLiteral("10000000"));
    EXPECT_EQ(settings_store::cell(cells::kIconPicture), QStringLiteral("a.ico"));
    EXPECT_EQ(settings_store::cell(cells::kSplashPicture), QStringLiteral("b.jpg"));
    EXPECT_EQ(settings_store::cell(cells::kBackgroundPicture), QString());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(SystemOption, AFlagCellThatIsNotWrittenLeavesTheSessionAsItWas)
{
    // The condition blocks row 5 alone, where the flags are kept. The row with the picture names
    // can still be written.
    exec_sql(home.system_db(),
             QStringLiteral("CREATE TRIGGER no_flags BEFORE UPDATE ON \"颜色设置\" WHEN OLD.\"序号\" = 5 "
                            "BEGIN SELECT RAISE(ABORT, 'locked by test'); END;"));
    ShellState shell;
    shell.option_flags = QStringLiteral("00000000");
    // The save is not all or nothing: it returns false because of the flags, although the icon
    // name is stored.
    EXPECT_FALSE(
        system_option::save(shell, QStringLiteral("11111111"), {QStringLiteral("a.ico"), QString(), QString()}));
    EXPECT_EQ(shell.option_flags, QStringLiteral("00000000"));
    EXPECT_EQ(settings_store::cell(cells::kOptionFlags), QStringLiteral("00000000"));
    // The picture names went to their own row.
    EXPECT_EQ(settings_store::cell(cells::kIconPicture), QStringLiteral("a.ico"));
    // One box for the whole save, even though one of its parts succeeded.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].text, QStringLiteral("系统选项未能保存，请重试"));
}

TEST_F(SystemOption, ServerBoxesShowRowFiveFieldTwoAsHostAndFieldOneAsPort)
{
    // Nothing has been written yet, so these are the values that come with the program folder.
    const system_option::Server shipped = system_option::server(settings_store::grid());
    EXPECT_EQ(shipped.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(shipped.port, QStringLiteral("8080"));
    // A NULL field must read as an empty host. The grid is fetched again below, since the earlier
    // result was made from the old one.
    exec_sql(home.system_db(), QStringLiteral("UPDATE \"颜色设置\" SET \"超上内控\" = NULL WHERE \"序号\" = 5"));
    EXPECT_EQ(system_option::server(settings_store::grid()).host, QString());
}

TEST_F(SystemOption, SwitchesWriteTheValuesOfTheirKeysWithTheirTypes)
{
    using system_option::kHomeOptionsKey;
    using system_option::kMinisiteKey;
    system_option::wps_switch(1, true);
    auto delay = value(kMinisiteKey, "delayshow");
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->kind, registry::Kind::String);
    EXPECT_EQ(delay->text, QStringLiteral("never"));
    // Clearing removes the value instead of writing an opposite one, but the key that held it has
    // to remain.
    system_option::wps_switch(1, false);
    EXPECT_FALSE(value(kMinisiteKey, "delayshow"));
    EXPECT_TRUE(registry::key_exists(QStringLiteral("HKEY_CURRENT_USER\\") + kMinisiteKey));

    // StartWithBlank runs opposite to the other two: ticked gives 1, 0, 0 and clear gives 0, 1, 1.
    // The kind is checked as well, because a string "1" and a DWord 1 have the same text here.
    struct Expect {
        const char* name;
        registry::Kind kind;
        const char* ticked;
        const char* clear;
    } expect[] = {
        {"StartWithBlank", registry::Kind::String, "1", "0"},
        {"StartWithHome", registry::Kind::String, "0", "1"},
        {"StartWithType", registry::Kind::DWord, "0", "1"},
    };
    // Clear comes second, so it has to overwrite the values that the ticked pass left.
    for (bool ticked : {true, false}) {
        system_option::wps_switch(2, ticked);
        for (const Expect& e : expect) {
            SCOPED_TRACE(std::string(e.name) + (ticked ? " ticked" : " clear"));
            const auto v = value(kHomeOptionsKey, e.name);
            ASSERT_TRUE(v);
            EXPECT_EQ(v->kind, e.kind);
            EXPECT_EQ(v->text, QString::fromLatin1(ticked ? e.ticked : e.clear));
        }
    }
    // Other boxes have no switch.
    const QByteArray before = [] {
        QFile f(registry::file_path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (int index : {0, 3, 4, 5}) system_option::wps_switch(index, true);
    QFile f(registry::file_path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(SystemOption, PictureChooserTakesOneNameAndWarnsOutsideThePictureFolder)
{
    const QString pictures = home.file(QStringLiteral("picture"));
    QDir().mkpath(pictures);
    QTemporaryDir elsewhere;
    // A second folder named picture, so that a check by folder name alone would fail the third
    // case.
    QDir().mkpath(elsewhere.path() + QStringLiteral("/picture"));
    const QString warning = QStringLiteral("添加图片须保存在picture文件夹中");
    // A file outside the picture folder is still accepted: its name is returned and the box only
    // warns. Cancelling or choosing several files gives no name.
    struct Case {
        QString answer;  // "\n" between several files
        std::optional<QString> name;
        QString message;  // the box shown, empty for none
        int style;
    } cases[] = {
        {pictures + QStringLiteral("/logo.ico"), QStringLiteral("logo.ico"), QString(), 0},
        {elsewhere.path() + QStringLiteral("/logo.ico"), QStringLiteral("logo.ico"), warning, int(dialogs::None)},
        // A folder of the same name elsewhere is not the folder the program reads.
        {elsewhere.path() + QStringLiteral("/picture/b.jpg"), QStringLiteral("b.jpg"), warning, int(dialogs::None)},
        {QString(), std::nullopt, QStringLiteral("没有选择附件"), int(dialogs::Question)},
        {pictures + QStringLiteral("/a.jpg\n") + pictures + QStringLiteral("/b.jpg"), std::nullopt,
         QStringLiteral("只能选择一张图片"), int(dialogs::Question)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        rec.clear();
        // Queues the answer for the chooser, which must be done after the clear and before the
        // call.
        rec.files = {c.answer};
        EXPECT_EQ(system_option::choose_picture(1), c.name);
        ASSERT_GE(rec.calls.size(), 1u);
        EXPECT_EQ(rec.calls[0].kind, QStringLiteral("open_files"));
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("导入文件名称"));
        // For a file in the right folder the chooser is the only dialog, and there is no second
        // call to look at.
        if (c.message.isEmpty()) {
            EXPECT_EQ(rec.calls.size(), 1u);
            continue;
        }
        ASSERT_EQ(rec.calls.size(), 2u);
        EXPECT_EQ(rec.calls[1].text, c.message);
        EXPECT_EQ(rec.calls[1].style, c.style);
        EXPECT_EQ(rec.calls[1].caption, dialogs::program_caption());
        // Only the warning has its closing time checked; the other two boxes are compared by text,
        // style and caption.
        if (c.message == warning) {
            EXPECT_EQ(rec.calls[1].timeout_ms, 3000);
        }
    }
}

}  // namespace
