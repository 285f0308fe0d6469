// A scratch drawing for the save road: series S1, drawing D1 with two header
// fields (炉号, 录入), three items (直径 10±0.1, 长度 20±0.2, the text item
// ▲外观) and the footer field 审核; its record table in sizedata.mdb; the
// recipients of S1 and S10; the shipped colour row.
#pragma once

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "entry/save_command.h"
#include "inspection/classify.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/dialogs.h"
#include "shell/save_context.h"
#include "support/drawing_fixture.h"
#include "support/program_folder.h"
#include "support/shell_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

inline constexpr int kRed = 255;  // the shipped colour of 超上偏差

class RoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        exec_sql(home.system_db(), QStringLiteral("INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');"));
        fixture::add_drawing(home, fixture::scratch_drawing());
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO mail_man_set VALUES (1, '质检', '李四', 'li@example.com', 'S1;S10', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '王五', 'wang@example.com', 'S10', '');
        )"));

        shell = test_shell::admin(QStringLiteral("数据记录"), QStringLiteral("检验记录"), QStringLiteral("新增"));
        test_shell::open_drawing(shell, QStringLiteral("S1"), QStringLiteral("图号"), QStringLiteral("D1"), {2, 3, 1});
        shell.mode = EntryMode::Add;

        view.column_count = 8;
        settings = accessfield::select_rows(home.system_db(), accessfield::keys::kColourSettings, QString(),
                                            accessfield::ReadContext());
        items = accessfield::select_rows(home.system_db(), accessfield::keys::kInspectionItems, QStringLiteral("D1"),
                                         accessfield::ReadContext());
    }
    void TearDown() override { wallclock::set_now(QDateTime()); }

    // The entry cells of one piece, each item cell coloured as the value check colours it.
    saving::EntryCells piece(const QString& diameter, const QString& length = QStringLiteral("20"),
                             const QString& look = QStringLiteral("/"), const QString& audit = QString())
    {
        saving::EntryCells cells;
        cells.texts = {QStringLiteral("L1"), QStringLiteral("Admin"), diameter, length, look, audit};
        cells.captions = {QStringLiteral("(1)炉号"), QStringLiteral("(2)录入"),  QStringLiteral("(3)直径"),
                          QStringLiteral("(4)长度"), QStringLiteral("(5)▲外观"), QStringLiteral("(6)审核")};
        cells.colours.assign(6, saving::kWhite);
        for (int i = 2; i <= 4; ++i) {
            auto c =
                entry::classify_value(cells.texts[i], i + 2, settings, items, db::RowSet(), shell.column_counts.header);
            if (c && c->colour != 0) cells.colours[std::size_t(i)] = c->colour;
        }
        return cells;
    }

    // One press of the save button; the record list follows as the window would.
    save_command::Result press(const saving::EntryCells& cells)
    {
        save_command::Result r = save_command::cmd_input_click(shell, cells, view);
        if (r.saved && r.outcome.list_change == saving::ListChange::Append) ++view.row_count;
        return r;
    }

    db::RowSet query(const QString& path, const QString& sql)
    {
        db::Connection c = fun_ml::connect(path);
        return c.query(sql);
    }
    db::RowSet records()
    {
        return query(home.size_db(), QStringLiteral("SELECT * FROM \"D1\" ORDER BY \"日期\", \"序号\""));
    }
    db::RowSet outbox() { return query(home.size_db(), QStringLiteral("SELECT * FROM mail_data ORDER BY 自动编号")); }
    int log_rows()
    {
        return int(query(home.system_db(), QStringLiteral("SELECT COUNT(*) FROM 使用日志")).at(0, 0).toInt());
    }

    ProgramFolder home;
    ShellState shell;
    saving::WindowView view;
    db::RowSet settings, items;
    dialogs::Recorder dialogs_seen;
};
