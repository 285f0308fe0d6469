// A scratch drawing for the save road: series S1, drawing D1 with two header
// fields (炉号, 录入), three items (直径 10±0.1, 长度 20±0.2, the text item
// ▲外观) and the footer field 审核; its record table in sizedata.mdb; the
// recipients of S1 and S10; the shipped colour row.
#pragma once

#include "data/db_files.h"
#include "data/keyed_reads.h"
#include "entry/save_command.h"
#include "inspection/classify.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "saving/save_context.h"
#include "support/program_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

inline constexpr int kRed = 255;  // the shipped colour of 超上偏差

class RoadFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        wallclock::set_now(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO 基础资料 VALUES (1, '系列', 'S1', '');
            INSERT INTO 档案目录 (系列, 名称, 图号) VALUES ('S1', '轴', 'D1');
            INSERT INTO 检验数量 (系列, 图号, 检验数量, 不显示日期, 合并显示, 顾客名称, 备用) VALUES ('S1', 'D1', 3, 0, 0, 0, 0);
            INSERT INTO 检验表头 VALUES (1, 'S1', '炉号', 50, ''), (2, 'S1', '录入', 50, '');
            INSERT INTO 检验表尾 VALUES (1, 'S1', '审核', 50, '');
            INSERT INTO sizebase_data (序号, 项目名称, 前缀, 基准值, 上偏差, 上内控, 下内控, 下偏差, 图号, 系列) VALUES
              (1, '直径', '', '10', '0.1', '0.05', '-0.05', '-0.1', 'D1', 'S1'),
              (2, '长度', '', '20', '0.2', '0.1', '-0.1', '-0.2', 'D1', 'S1'),
              (3, '外观', '▲', '0', '0', '0', '0', '0', 'D1', 'S1');
            INSERT INTO mail_man_set VALUES (1, '质检', '李四', 'li@example.com', 'S1;S10', '');
            INSERT INTO mail_man_set VALUES (2, '质检', '王五', 'wang@example.com', 'S10', '');
        )"));
        using db::ColumnDef;
        using db::JetType;
        exec_sql(home.size_db(),
                 db::create_table_sql(QStringLiteral("D1"), {
                                                                {QStringLiteral("序号"), JetType::Integer},
                                                                {QStringLiteral("日期"), JetType::DateTime},
                                                                {QStringLiteral("炉号"), JetType::Text, 50},
                                                                {QStringLiteral("录入"), JetType::Text, 50},
                                                                {QStringLiteral("tab1"), JetType::Text, 50},
                                                                {QStringLiteral("tab2"), JetType::Text, 50},
                                                                {QStringLiteral("tab3"), JetType::Text, 50},
                                                                {QStringLiteral("审核"), JetType::Text, 50},
                                                            }));

        shell.window_name = QStringLiteral("数据记录");
        shell.sub_page = QStringLiteral("检验记录");
        shell.drawing_caption_shown = QStringLiteral("图号");
        shell.drawing_number = QStringLiteral("D1");
        shell.operator_department = QStringLiteral("系统管理");
        shell.operator_name = QStringLiteral("Admin");
        shell.operator_id = 1;
        shell.authority = QString(125, QLatin1Char('1'));
        shell.role = QStringLiteral("系统管理员");
        shell.current_operation = QStringLiteral("新增");
        shell.mode_code = QStringLiteral("0");
        shell.entry_cell_count = 6;
        shell.column_counts = {2, 3, 1};
        shell.no_date_flag = QStringLiteral("0");
        shell.current_series = QStringLiteral("S1");
        shell.drawing_number_caption = QStringLiteral("图号");
        shell.option_flags = QStringLiteral("00000000");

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
