/*
 * Checks the databases of a program folder by reading them back through accessfield and through
 * plain connections. Each test builds its own ProgramFolder and compares its files with
 * schema::fixed_tables() or with literal expectations: table layouts, the rights tree with the
 * grant strings of the roles, the settings and the administrator row, and the stored clearing
 * statements. The last test calls create_databases on a folder that lacks one of its files. Counts
 * and lengths are asserted before the steps that index rows or characters by them.
 */
#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "data/password_hash.h"
#include "schema_catalogue.h"
#include "shipgen.h"
#include "support/program_folder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Gives the type name that table_field_list is expected to report for a catalogue type. Integer
// and Counter share adInteger, so a counter column is expected to read like a plain integer one. A
// value outside the listed cases falls through to an empty name.
QString ado_name(schema::Type t)
{
    switch (t) {
        case schema::Type::Integer:
        case schema::Type::Counter:
            return QStringLiteral("adInteger");
        case schema::Type::Text:
            return QStringLiteral("adVarWChar");
        case schema::Type::Memo:
            return QStringLiteral("adLongVarWChar");
        case schema::Type::DateTime:
            return QStringLiteral("adDate");
        case schema::Type::Bit:
            return QStringLiteral("adBoolean");
        case schema::Type::Double:
            return QStringLiteral("adDouble");
    }
    return QString();
}

TEST(Shipped, EveryFixedTableHasItsColumnsInOrderAndNothingElse)
{
    ProgramFolder home;
    QMap<QString, QStringList> tables_in_file;
    for (const schema::Table& t : schema::fixed_tables()) {
        const QString file = home.file(QString::fromUtf8(t.file));
        // The result is tested before use because it is dereferenced below; a fatal failure here
        // ends the whole test, not just this table.
        auto fl = accessfield::table_field_list(file, QString::fromUtf8(t.name));
        ASSERT_TRUE(fl) << t.name;
        QStringList names, types;
        // Both lists grow in step, so index n of names and index n of types describe the same
        // column and the comparisons below also check the column order.
        for (const auto& c : t.columns) names << QString::fromUtf8(c.name), types << ado_name(c.type);
        EXPECT_EQ(fl->names, names) << t.name;
        EXPECT_EQ(fl->types, types) << t.name;
        EXPECT_EQ(accessfield::select_rows(file, accessfield::ReadKey::table(QString::fromUtf8(t.name)), QString(),
                                           accessfield::ReadContext())
                      .recordCount(),
                  int(t.rows.size()))
            << t.name;
        // Collected by file for the second half of the test, which searches each file for tables
        // the catalogue does not know.
        tables_in_file[QString::fromUtf8(t.file)] << QString::fromUtf8(t.name);
    }
    // Pins the size of the catalogue: adding or dropping a fixed table means changing this number
    // too.
    EXPECT_EQ(schema::fixed_tables().size(), 25u);

    // No other table, and every table name is reserved under 程序保留.
    db::Connection sys = fun_ml::connect(home.system_db());
    db::RowSet reserved = sys.query(QStringLiteral("SELECT 数据 FROM Retain_data WHERE 表名 = '程序保留'"));
    QStringList reserved_names;
    for (int r = 0; r < reserved.recordCount(); ++r) reserved_names << reserved.text(0, r);
    for (const QString& file : tables_in_file.keys()) {
        db::Connection c = fun_ml::connect(home.file(file));
        db::RowSet all = c.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        for (int r = 0; r < all.recordCount(); ++r) {
            const QString name = all.text(0, r);
            // SQLite creates sqlite_sequence by itself for AUTOINCREMENT tables, so the catalogue
            // does not list it. The reserved-name check below still applies to it.
            if (name != QLatin1String("sqlite_sequence")) {
                EXPECT_TRUE(tables_in_file[file].contains(name)) << qPrintable(name);
            }
            EXPECT_TRUE(reserved_names.contains(name)) << qPrintable(name);
        }
        EXPECT_EQ(c.query(QStringLiteral("PRAGMA user_version")).text(0, 0), QStringLiteral("1"));
    }
}

TEST(Shipped, RightsCatalogueAndRoleDefaultsHoldTogether)
{
    ProgramFolder home;
    db::RowSet rights = accessfield::select_rows(home.system_db(), accessfield::keys::kSystemRights, QString(),
                                                 accessfield::ReadContext());
    ASSERT_EQ(rights.recordCount(), 125);
    // Maps a rights code to its row index. The same index is later used as the position in a
    // role's grant string, which ties the row order of the rights to the order of the characters.
    QMap<QString, int> row_of_code;
    QSet<QString> functions, commands;
    for (int r = 0; r < rights.recordCount(); ++r) {
        // Column 0 numbers the rows from 1 without gaps, so row index 24 carries number 25.
        EXPECT_EQ(rights.at(0, r).toInt(), r + 1);
        const QString code = rights.text(3, r), name = rights.text(1, r);
        ASSERT_TRUE(code.size() == 2 || code.size() == 4 || code.size() == 6) << qPrintable(code);
        if (code.size() > 2) {
            // A code grows by two characters a level, so 010601 has the parent 0106, and that one
            // has 01. Looking the parent up among the rows already seen also proves that it comes
            // before its children.
            EXPECT_TRUE(row_of_code.contains(code.left(code.size() - 2))) << "parent first: " << qPrintable(code);
        }
        row_of_code[code] = r;
        // Codes of two or four characters are functions and must have unique names. Six-character
        // codes are commands, whose names may repeat among themselves but, as checked after the
        // loop, never match a function.
        if (code.size() < 6) {
            EXPECT_FALSE(functions.contains(name)) << "function names are unique: " << qPrintable(name);
            functions << name;
        } else {
            commands << name;
        }
    }
    for (const QString& c : commands) EXPECT_FALSE(functions.contains(c)) << qPrintable(c);
    EXPECT_EQ(rights.text(1, 24), QStringLiteral("操作员管理"));
    // Here pos counts from 1 like column 0, hence pos - 1 for the row: numbers 25 to 30 are rows
    // 24 to 29.
    for (int pos = 25; pos <= 30; ++pos) EXPECT_TRUE(rights.text(3, pos - 1).startsWith(QStringLiteral("0106")));

    db::RowSet roles = accessfield::select_rows(home.system_db(), accessfield::keys::kRightParts, QString(),
                                                accessfield::ReadContext());
    ASSERT_EQ(roles.recordCount(), 3);
    EXPECT_EQ(roles.text(1, 0), QStringLiteral("普通用户"));
    for (int r = 0; r < 3; ++r) {
        const QString a = roles.text(3, r);
        // One character for each of the 125 rights. The length must hold before a[...] is indexed
        // with rows 0 to 124.
        ASSERT_EQ(a.size(), 125);
        // A parent is granted exactly when one of its children is.
        for (auto it = row_of_code.cbegin(); it != row_of_code.cend(); ++it) {
            bool has_child = false, child_granted = false;
            // Finds direct children only: exactly two characters longer and starting with the
            // parent's code. Deeper levels follow by steps: a '1' on a child of 0106 demands one
            // on 0106, which in turn demands one on 01.
            for (auto ch = row_of_code.cbegin(); ch != row_of_code.cend(); ++ch)
                if (ch.key().size() == it.key().size() + 2 && ch.key().startsWith(it.key())) {
                    has_child = true;
                    child_granted |= a[ch.value()] == QLatin1Char('1');
                }
            // Codes without children are free to be '0' or '1'.
            if (has_child) {
                EXPECT_EQ(a[it.value()] == QLatin1Char('1'), child_granted) << r << " " << qPrintable(it.key());
            }
        }
    }
    EXPECT_EQ(roles.text(3, 2), QString(125, QLatin1Char('1')));
}

TEST(Shipped, SettingsGridAndAdministrator)
{
    ProgramFolder home;
    db::RowSet grid = accessfield::select_rows(home.system_db(), accessfield::keys::kColourSettings, QString(),
                                               accessfield::ReadContext());
    ASSERT_EQ(grid.recordCount(), 9);
    QSet<QString> colours;
    for (int f = 1; f <= 4; ++f) {
        const QString c = grid.text(f, 0);
        // classify_value answers colour 0 for a value within its limits, so a class colour of 0
        // could not be told from that answer.
        EXPECT_NE(c, QStringLiteral("0"));
        EXPECT_NE(c, QStringLiteral("16777215"));
        colours << c;
    }
    // A set drops duplicates, so a size of 4 means the four class colours all differ.
    EXPECT_EQ(colours.size(), 4);
    EXPECT_EQ(grid.text(1, 3), shipgen::program_version_text());
    EXPECT_EQ(grid.text(4, 6), shipgen::program_version_text());
    EXPECT_EQ(grid.text(4, 4), QStringLiteral("00000000"));

    db::Connection c = fun_ml::connect(home.system_db());
    db::RowSet admin =
        c.query(QStringLiteral("SELECT UserName, Department, Passwod, PartName, IsUser, Authority FROM MSysCaoZuo"));
    // Exactly one operator is present at first, and the row 0 reads below depend on it.
    ASSERT_EQ(admin.recordCount(), 1);
    EXPECT_EQ(admin.text(0, 0), QStringLiteral("Admin"));
    EXPECT_EQ(admin.text(1, 0), QStringLiteral("系统管理"));
    EXPECT_EQ(admin.text(3, 0), QStringLiteral("系统管理员"));
    EXPECT_EQ(admin.at(4, 0).toInt(), 1);
    EXPECT_EQ(admin.text(5, 0), QString(125, QLatin1Char('1')));

    QFile pw(home.file(QStringLiteral("initial-password")));
    ASSERT_TRUE(pw.open(QIODevice::ReadOnly));
    // Trimmed so that a line end in the file does not become part of the password.
    const QString first = QString::fromUtf8(pw.readAll().trimmed());
    EXPECT_EQ(first, ProgramFolder::admin_password());
    // The stored column has to verify against the password and yet, as the next check says, not be
    // the password itself.
    EXPECT_TRUE(password::password_verify(first, admin.text(2, 0)));
    EXPECT_NE(admin.text(2, 0), first);

    // The mask keeps just the read bits of group and others; the result is 0 when neither is set,
    // whatever the owner may do.
    for (const char* name : {"dbkey", "initial-password", "systemdata.mdb", "sizedata.mdb"})
        EXPECT_EQ(QFile::permissions(home.file(QString::fromLatin1(name))) &
                      (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                  0)
            << name;
    QFile raw(home.system_db());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_FALSE(bytes.contains(first.toUtf8()));
    // An unencrypted SQLite file begins with this text, so finding it would mean the header was
    // written in the clear.
    EXPECT_FALSE(bytes.contains(QByteArray("SQLite format 3"))) << "the file is encrypted";
}

TEST(Shipped, DataInitialisationStatementsRunOnTheirFiles)
{
    ProgramFolder home;
    db::RowSet nodes = accessfield::select_rows(home.system_db(), accessfield::keys::kClearData, QString(),
                                                accessfield::ReadContext());
    ASSERT_EQ(nodes.recordCount(), 18);
    const QStringList markers = {"delete * from 数据记录", "delete * from 档案目录", "delete * from 基础资料"};
    for (int r = 0; r < nodes.recordCount(); ++r) {
        const QString name = nodes.text(1, r);
        const bool mail = name.startsWith(QStringLiteral("邮件"));
        // Nodes whose name starts with 邮件 have their tables in the size database, the others in
        // the system database.
        db::Connection c = fun_ml::connect(mail ? home.size_db() : home.system_db());
        db::Transaction tx(c);
        // Column 3 holds statements joined by ';'. Empty parts are skipped so that a closing ';'
        // adds no empty statement, and st is a copy because it may be rewritten below.
        for (QString st : nodes.text(3, r).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            // Compared as a whole and before the rewrite, since the markers are written in the
            // stored "delete * from" form.
            if (markers.contains(st)) continue;
            // SQLite has no "DELETE * FROM". The prefix is 14 characters long, so mid(14) starts
            // at the table name and keeps whatever follows it.
            if (st.startsWith(QStringLiteral("delete * from "))) st = QStringLiteral("DELETE FROM ") + st.mid(14);
            EXPECT_TRUE(c.exec(st)) << qPrintable(name) << ": " << qPrintable(st) << " " << qPrintable(c.error());
        }
    }
}

TEST(Shipped, GeneratorNeverReplacesAnExistingDatabase)
{
    ProgramFolder home;
    auto digest = [&](const QString& p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    // Taken before anything is removed or generated, as the reference for the byte-for-byte
    // comparison at the end.
    const QByteArray before_sys = digest(home.system_db()), before_pw = digest(home.file("initial-password"));
    // With one file gone and the other in place, a single call shows both sides: the missing file
    // is created and the existing one is left alone.
    QFile::remove(home.size_db());
    shipgen::Result r = shipgen::create_databases(home.path());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_FALSE(r.created_system);
    EXPECT_TRUE(r.created_size);
    // No new administrator password is reported when the system database already exists.
    EXPECT_TRUE(r.admin_password.isEmpty());
    EXPECT_EQ(digest(home.system_db()), before_sys);
    EXPECT_EQ(digest(home.file("initial-password")), before_pw);
    // value_or(false) turns a lookup without an answer into a failure of this check.
    EXPECT_TRUE(accessfield::table_exists(home.size_db(), QStringLiteral("mail_data")).value_or(false))
        << "the new file takes the existing key";
}

}  // namespace
