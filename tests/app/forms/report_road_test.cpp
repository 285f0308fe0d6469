// The Word report as a user makes it: the drawing opened through the picker in
// the real main window, two records ticked, 生成报告 pressed; the report lands
// in the export folder and goes to the desktop's document program.
#include "platform/desktop/document_opener.h"
#include "platform/word/word.h"
#include "records/forms/frm_size_input.h"
#include "support/drawing_window_fixture.h"
#include "support/modal.h"
#include "support/report_fixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Seeds a report definition and a template for one drawing, then compares cells of the generated
// Word table with the ticked records. The definition rows and the template file are the input, and
// the test body drives the window and reads the saved report back. Two recorders observe the run:
// one keeps the paths handed over for opening, the other the notices, sampling the window while
// one is raised.
class ReportRoad : public SharedDrawingTest {
protected:
    void arrange() override
    {
        // Row and column ranges place the data: item names go down column 1 in rows 2-4, values
        // into columns 2-3 beside them, one column for each ticked record.
        exec_sql(home.system_db(), QStringLiteral(R"(
            INSERT INTO wordreport (序号, 系列, 名称, 图号, 报告模板, 备注) VALUES (1, 'S1', '轴', 'A1', '轴.docx', '');
            INSERT INTO reportlist (序号, 报告模板, 行号, 列号, 类型, 数据字段, 图片) VALUES
              (1, '轴.docx', '2-4', '1', '检验项目', '项目名称', ''),
              (2, '轴.docx', '2-4', '2-3', '检验数据', '数据', ''),
              (3, '轴.docx', '1', '2', '检验数据', '序号', ''),
              (4, '轴.docx', '1', '1', '检验表头', '炉号', '');
        )"));
        QDir(home.path()).mkpath(QStringLiteral("Template"));
        docx::grid_template(home.file(QStringLiteral("Template/轴.docx")), 4, 3, {{{1, 1}, QStringLiteral("项目")}});
    }

    document_opener::Recorder opener;
};

TEST_F(ReportRoad, TickedRecordsGoIntoTheReportOfTheExportFolder)
{
    ASSERT_TRUE(open_drawing(*main, QStringLiteral("A1")));
    Frm_size_input* records = main->window<Frm_size_input>();
    ASSERT_NE(records, nullptr);
    record_list::Model* list = records->records();
    ASSERT_EQ(list->line_count(), 3);
    // Rows count from 0, so these are records 1 and 3; the gap shows that ticks, not neighbouring
    // rows, decide what is reported.
    list->setData(list->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    list->setData(list->index(2, 0), Qt::Checked, Qt::CheckStateRole);

    // A notice while the report is filled shows the busy panel over the list.
    struct Watch : dialogs::Recorder {
        Frm_size_input* records = nullptr;
        bool busy_shown = false;
        void notice(const QString& text, int style, int timeout_ms, const QString& caption) override
        {
            // The panel is hidden again once trigger() returns, so its visibility has to be read
            // from inside the notice.
            if (text.endsWith(QStringLiteral("没有定义,无数据不录入"))) {
                busy_shown = records->Picture2()->isVisible();
                QDir().mkpath(QStringLiteral("screenshots"));
                records->window()->grab().save(QStringLiteral("screenshots/report_busy.png"));
            }
            // Passing the notice on keeps it in texts(), which the check of the last message
            // reads.
            dialogs::Recorder::notice(text, style, timeout_ms, caption);
        }
    } watch;
    watch.records = records;
    records->button(4)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(watch.busy_shown);
    EXPECT_TRUE(records->Picture2()->isHidden());
    EXPECT_EQ(watch.texts().last(), QStringLiteral("数据已发送至报告模板")) << watch.texts().join(" | ").toStdString();

    const QString report = home.file(QStringLiteral("export/A1_1215.docx"));
    ASSERT_TRUE(QFileInfo::exists(report));
    EXPECT_EQ(opener.opened, (std::vector<QString>{report}));
    word::Result<word::Document> doc = word::Document::open(report);
    ASSERT_TRUE(doc.ok()) << doc.error.toStdString();
    const word::Table t = *doc->table(1);
    // Word ends a cell's text with a two-character end mark, which is cut off before comparing.
    const auto text = [&](int r, int c) { return t.cell(r, c)->text().chopped(2); };
    // The numbers run 1, 2 within the report, although records 1 and 3 were ticked.
    EXPECT_EQ(text(1, 2) + text(1, 3), QStringLiteral("12"));
    EXPECT_EQ(text(2, 1), QStringLiteral("直径"));
    EXPECT_EQ(text(2, 2), QStringLiteral("10.02"));  // record 1
    EXPECT_EQ(text(2, 3), QStringLiteral("/"));      // record 3
    EXPECT_EQ(text(4, 3), QStringLiteral("可"));

    QDir().mkpath(QStringLiteral("screenshots"));
    main->grab().save(QStringLiteral("screenshots/report_road.png"));
}

}  // namespace
