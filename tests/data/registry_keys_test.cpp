/*
 * Exercises the registry calls and the desktop launcher against temporary folders, which
 * environment variables put in place of the user's own. The registry tests write through one layer
 * and often read through the other, the reg_ functions and the registry namespace, so both must
 * agree on paths, letter case and value types. The launcher tests save an icon name in the
 * settings, pass the resulting grid to create_desktop_shortcut and inspect the written file or the
 * recorded messages. The last test checks the quoting of the Exec line by itself.
 */
#include "data/registry_keys.h"
#include "data/desktop_shortcut.h"
#include "data/settings_store.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/registry.h"
#include "platform/desktop/shortcut.h"
#include "support/file_bytes.h"
#include "support/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace zhucebiao;

// Each test gets its own empty configuration folder, so no key is left over from another test. The
// variable is unset afterwards because the folder is deleted with the fixture.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { qputenv("QUENVOR_CONFIG_DIR", config.path().toLocal8Bit()); }
    void TearDown() override { qunsetenv("QUENVOR_CONFIG_DIR"); }
    QTemporaryDir config;
};

TEST_F(Registry, TextAndNumberValuesRoundTripUnderAnExistingKey)
{
    // The key has to exist first: reg_set_key_value answers kErrorInvalidHandle for a missing key
    // instead of creating it.
    ASSERT_TRUE(registry::create_key(QStringLiteral("HKEY_CURRENT_USER\\kxmanager")));
    EXPECT_EQ(reg_set_key_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("vision"),
                                QStringLiteral("1"), kRegSz),
              kErrorSuccess);
    const QVariant text = reg_query_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("vision"));
    // The type is checked as well as the text, since toString() would also turn a stored number 1
    // into "1".
    EXPECT_EQ(text.typeId(), QMetaType::QString);
    EXPECT_EQ(text.toString(), QStringLiteral("1")) << "no terminating zero";

    EXPECT_EQ(reg_set_key_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("count"), 25, kRegDword),
              kErrorSuccess);
    const QVariant number = reg_query_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("count"));
    EXPECT_EQ(number.typeId(), QMetaType::Int);
    EXPECT_EQ(number.toInt(), 25);
    // A number may be handed over as text. It is parsed before it is stored and comes back signed,
    // so "-2" reads as -2 and not as 4294967294.
    EXPECT_EQ(reg_set_key_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("neg"),
                                QStringLiteral("-2"), kRegDword),
              kErrorSuccess);
    EXPECT_EQ(reg_query_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("neg")).toInt(), -2);
    // Text that is no number is refused with an error code and not stored as 0.
    EXPECT_EQ(reg_set_key_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("bad"),
                                QStringLiteral("x"), kRegDword),
              kErrorInvalidParameter);

    // The value written here is the one the program's version record reads, in any letter case of the path.
    const auto e = registry::read(QStringLiteral("HKEY_CURRENT_USER\\KXmanager\\Vision"));
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, registry::Kind::String);
    EXPECT_EQ(e->text, QStringLiteral("1"));

    // Types other than text and number write nothing and report success.
    EXPECT_EQ(
        reg_set_key_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("bin"), QStringLiteral("z"), 3),
        kErrorSuccess);
    EXPECT_FALSE(registry::read(QStringLiteral("HKEY_CURRENT_USER\\kxmanager\\bin")).has_value());
}

TEST_F(Registry, QueryOnAnOpenKeyAndValuesOfOtherTypes)
{
    ASSERT_TRUE(registry::write_string(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\Common\\Version"), QStringLiteral("11.1")));
    {
        // A multi-line text value that another program stored.
        QSettings s(registry::file_path(), QSettings::IniFormat);
        // Values lie in the INI file under the lower-cased path with slashes, as a pair of type
        // and data entries. The path must be written in lower case here, because the entry is made
        // directly and bypasses the registry functions. The enclosing block destroys the QSettings
        // object, which flushes the file before the reads below.
        s.setValue(QStringLiteral("hkey_current_user/software/kingsoft/office/6.0/common/lines/type"),
                   QStringLiteral("REG_MULTI_SZ"));
        s.setValue(QStringLiteral("hkey_current_user/software/kingsoft/office/6.0/common/lines/data"),
                   QStringLiteral("a|b"));
    }
    KeyHandle key;
    // The key was made as "Common" and is opened as "common", so opening ignores letter case too.
    ASSERT_EQ(reg_open_key(kHkeyCurrentUser, QStringLiteral("Software\\kingsoft\\Office\\6.0\\common"), key),
              kErrorSuccess);
    // The preset text shows that a failed query leaves the output variable alone, both for an
    // unsupported type and for a missing value.
    QVariant out = QStringLiteral("unchanged");
    EXPECT_EQ(reg_query_value_ex(key, QStringLiteral("lines"), out), kUnsupportedType);
    EXPECT_EQ(out.toString(), QStringLiteral("unchanged"));
    EXPECT_EQ(reg_query_value_ex(key, QStringLiteral("missing"), out), kErrorFileNotFound);
    EXPECT_EQ(out.toString(), QStringLiteral("unchanged"));
    EXPECT_EQ(reg_query_value_ex(key, QStringLiteral("Version"), out), kErrorSuccess);
    EXPECT_EQ(out.toString(), QStringLiteral("11.1"));
    // A default-made handle was never opened, so the query is refused even though the value exists
    // under the open key.
    EXPECT_EQ(reg_query_value_ex(KeyHandle(), QStringLiteral("Version"), out), kErrorInvalidHandle);
    // The one-call form returns no error code: a failure shows only as an invalid QVariant.
    EXPECT_FALSE(reg_query_value(kHkeyCurrentUser, QStringLiteral("Software\\kingsoft\\Office\\6.0\\Common"),
                                 QStringLiteral("lines"))
                     .isValid());
}

TEST_F(Registry, KeysAreNeverCreated)
{
    // Creating the parent key makes sure that the refusal below comes from the missing subkeys,
    // and gives the byte comparison its starting content.
    ASSERT_TRUE(registry::create_key(QStringLiteral("HKEY_CURRENT_USER\\Software")));
    const QByteArray before = test_files::bytes(registry::file_path());
    EXPECT_EQ(reg_set_key_value(kHkeyCurrentUser, QStringLiteral("Software\\kingsoft\\Office\\6.0\\plugins\\minisite"),
                                QStringLiteral("delayshow"), QStringLiteral("never"), kRegSz),
              kErrorInvalidHandle);
    EXPECT_EQ(reg_set_key_value(0x12345, QStringLiteral("Software"), QStringLiteral("x"), QStringLiteral("1"), kRegSz),
              kErrorInvalidHandle)
        << "unknown root";
    // Deleting returns nothing, so the unchanged file bytes below are what shows that a missing
    // key is left uncreated.
    reg_delete_value(kHkeyCurrentUser, QStringLiteral("kxmanager"), QStringLiteral("vision"));
    EXPECT_FALSE(reg_query_value(kHkeyCurrentUser, QStringLiteral("nokey"), QStringLiteral("v")).isValid());
    EXPECT_EQ(test_files::bytes(registry::file_path()), before) << "the registry is unchanged";
    // The first missing step of the path is tested, which would exist if the failed write had
    // created part of the chain.
    EXPECT_FALSE(registry::key_exists(QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft")));
    EXPECT_FALSE(registry::key_exists(QStringLiteral("HKEY_CURRENT_USER\\kxmanager")));
}

TEST_F(Registry, DeletingAValueKeepsItsKey)
{
    // Unlike reg_set_key_value, write_string needs no existing key: it makes the ones on the path,
    // here up to minisite, and the last part names the value.
    ASSERT_TRUE(registry::write_string(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\kingsoft\\Office\\6.0\\plugins\\minisite\\delayshow"),
        QStringLiteral("never")));
    const QString key = QStringLiteral("Software\\kingsoft\\Office\\6.0\\plugins\\minisite");
    // Keys and values share one path notation, so key_exists has to tell them apart when the last
    // part names a value.
    EXPECT_FALSE(registry::key_exists(QStringLiteral("HKEY_CURRENT_USER\\") + key + QStringLiteral("\\delayshow")))
        << "a value is no key";
    reg_delete_value(kHkeyCurrentUser, key, QStringLiteral("delayshow"));
    EXPECT_FALSE(reg_query_value(kHkeyCurrentUser, key, QStringLiteral("delayshow")).isValid());
    EXPECT_TRUE(registry::key_exists(QStringLiteral("HKEY_CURRENT_USER\\") + key));
    // Writing again succeeds only because the key outlived its last value; otherwise this would
    // give kErrorInvalidHandle.
    EXPECT_EQ(reg_set_key_value(kHkeyCurrentUser, key, QStringLiteral("delayshow"), QStringLiteral("never"), kRegSz),
              kErrorSuccess);
    EXPECT_EQ(reg_query_value(kHkeyCurrentUser, key, QStringLiteral("delayshow")).toString(), QStringLiteral("never"));
}

class DesktopShortcut : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The launcher goes into a temporary desktop folder, and icons are looked up in the
        // picture folder of the temporary program folder, which must exist before a test puts a
        // file there.
        qputenv("QUENVOR_DESKTOP_DIR", desktop.path().toLocal8Bit());
        QDir(home.path()).mkpath(QStringLiteral("picture"));
    }
    void TearDown() override { qunsetenv("QUENVOR_DESKTOP_DIR"); }
    QString launcher() const
    {
        return desktop.path() + QLatin1Char('/') + start_check::program_file_name() + QStringLiteral(".desktop");
    }
    // Saves the icon cell first and reads the grid afterwards, so the result holds the new name.
    // EXPECT_TRUE is needed because the ASSERT macros work only in functions that return void.
    db::RowSet grid_with_icon(const QString& icon)
    {
        EXPECT_TRUE(settings_store::system_set_save(settings_store::cells::kIconPicture, icon));
        return settings_store::grid();
    }
    ProgramFolder home;
    QTemporaryDir desktop;
    dialogs::Recorder rec;
};

TEST_F(DesktopShortcut, LauncherPointsAtTheProgramWithTheChosenIcon)
{
    // An empty file is enough, since the launcher takes the icon's path without checking its
    // content.
    QFile icon(home.file(QStringLiteral("picture/图标.png")));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.close();
    // The spaces around the name are trimmed before the lookup, so the cell " 图标.png " finds
    // picture/图标.png.
    const db::RowSet grid = grid_with_icon(QStringLiteral(" 图标.png "));
    start_check::create_desktop_shortcut(grid);
    ASSERT_TRUE(QFileInfo::exists(launcher()));
    EXPECT_TRUE(rec.calls.empty());
    const QString program = home.path() + QLatin1Char('/') + start_check::program_file_name();
    const QString text = QString::fromUtf8(test_files::bytes(launcher()));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    // The line breaks on both sides make the match cover a whole line, so a longer name or another
    // entry ending in "Name=" does not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("\nName=") + start_check::program_file_name() + "\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=") + shortcut::exec_argument(program) + "\n"))
        << text.toStdString();
    // The launcher holds the absolute path with links resolved, which stays valid whatever the
    // working directory is.
    EXPECT_TRUE(text.contains(QStringLiteral("\nIcon=") + QFileInfo(icon).canonicalFilePath() + "\n"))
        << text.toStdString();
    EXPECT_TRUE(QFileInfo(launcher()).permissions() & QFileDevice::ExeOwner);

    // A second start replaces it.
    QFile spoilt(launcher());
    // Opening for writing empties the launcher, so the text can match again only if the second
    // call rewrites the whole file.
    ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly));
    spoilt.write("old");
    spoilt.close();
    start_check::create_desktop_shortcut(grid);
    EXPECT_EQ(QString::fromUtf8(test_files::bytes(launcher())), text);
}

TEST_F(DesktopShortcut, NoIconOrAMissingOneWritesNothing)
{
    start_check::create_desktop_shortcut(settings_store::grid());
    EXPECT_TRUE(rec.calls.empty()) << "an empty icon cell shows nothing";
    start_check::create_desktop_shortcut(grid_with_icon(QStringLiteral("   ")));
    EXPECT_TRUE(rec.calls.empty());

    // Three names that yield no icon: a missing file, a path that climbs out of the picture folder
    // and an absolute path. Each gives the same message once, and no launcher is written.
    for (const char* name : {"none.png", "../dbkey", "/etc/hostname"}) {
        // Earlier messages are dropped so that the count of one belongs to this name alone.
        rec.clear();
        start_check::create_desktop_shortcut(grid_with_icon(QString::fromUtf8(name)));
        ASSERT_EQ(rec.calls.size(), 1u) << name;
        EXPECT_EQ(rec.calls[0].text, QStringLiteral("设置的桌面图标请保存在程序picture文件夹中"));
        EXPECT_EQ(rec.calls[0].timeout_ms, 3000);
        EXPECT_EQ(rec.calls[0].style, dialogs::None);
        EXPECT_EQ(rec.calls[0].caption, dialogs::program_caption());
    }
    EXPECT_TRUE(QDir(desktop.path()).isEmpty());

    // Without a desktop folder nothing is written and nothing shown.
    QFile(home.file(QStringLiteral("picture/i.png"))).open(QIODevice::WriteOnly);
    // The icon now exists, so only the absent desktop folder can stop the launcher. The final
    // check also shows that the folder "gone" was not created.
    qputenv("QUENVOR_DESKTOP_DIR", (desktop.path() + "/gone").toLocal8Bit());
    rec.clear();
    start_check::create_desktop_shortcut(grid_with_icon(QStringLiteral("i.png")));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_TRUE(QDir(desktop.path()).isEmpty());
}

// A space, a dollar sign or a quote puts the whole argument in double quotes, with a backslash
// before the dollar sign or inner quote. A percent sign is doubled, because launchers read a
// single one as a field code, and needs no quotes: /opt/100%/p becomes /opt/100%%/p. Chinese
// characters pass unchanged.
TEST(Shortcut, ExecArgumentsAreQuotedAsLaunchersRequire)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"/opt/q/Quenvor管理系统", "/opt/q/Quenvor管理系统"},
        {"/opt/my q/prog", "\"/opt/my q/prog\""},
        {"/opt/a$b/p", "\"/opt/a\\$b/p\""},
        {"/opt/a\"b/p", "\"/opt/a\\\"b/p\""},
        {"/opt/100%/p", "/opt/100%%/p"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shortcut::exec_argument(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
