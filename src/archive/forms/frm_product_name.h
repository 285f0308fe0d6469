// The drawing picker 档案目录: the series on the left, the products of the chosen
// series on the right, a search row above them. A double click on a product
// opens the drawing for recording (or, for the item page, makes it current).
#pragma once

#include "archive/drawing_open.h"
#include "archive/drawing_picker.h"

#include <QDialog>

#include <functional>

class ShellApi;
class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QTreeWidget;

class Frm_product_name : public QDialog {
    Q_OBJECT
public:
    explicit Frm_product_name(ShellApi& main, QWidget* parent = nullptr);
    ~Frm_product_name() override;

    // Writes the default archive columns of a series that has none.
    void set_reset_tablewidth(product_name::ResetTablewidth reset) { reset_tablewidth_ = std::move(reset); }

    // Rebuilds the columns and the search fields for a series.
    void listview_gengxi(const QString& series);
    // How often the columns were built since the window opened.
    int column_builds() const { return column_builds_; }
    // Reloads the products of the series table, with the current search.
    void product_input(const QString& series);
    // Shows an opened drawing in the record window; false when that window
    // cannot be had. The wiring sets it, so the picker knows no record window.
    using OpenRecords = std::function<bool(const drawing_open::Opening&)>;
    void set_open_records(OpenRecords open) { open_records_ = std::move(open); }

    void List1_Click();
    void Combo1_Click();
    // The double click on a product row.
    void ListView1_DblClick();

    QListWidget* List1() const { return list1_; }
    QTreeWidget* ListView1() const { return listview1_; }
    QComboBox* Combo1() const { return combo1_; }
    QLineEdit* Txt_search() const { return search_; }

    // Closing (Form_QueryUnload) empties status panel 9.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    void build_columns(const QString& series, const product_name::Columns& columns);
    void open_for_recording(const drawing_open::Opening& opening);
    void place();

    ShellApi& main_;
    product_name::ResetTablewidth reset_tablewidth_;
    OpenRecords open_records_;
    QListWidget* list1_ = nullptr;
    QTreeWidget* listview1_ = nullptr;
    QComboBox* combo1_ = nullptr;
    QLineEdit* search_ = nullptr;
    QFrame* shape1_ = nullptr;
    QFrame* shape2_ = nullptr;
    QStringList fields_;    // the fields of the listed series table
    QString fields_table_;  // the table they were read from
    int column_builds_ = 0;
};
