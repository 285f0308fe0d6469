// 产品要求: the requirements of each product series, one row per customer and
// product, each with a folder the row's double-click opens.
#pragma once

#include "lists/forms/list_window.h"

#include <QUrl>

#include <functional>

class Frm_system_product_require : public ListWindow {
    Q_OBJECT
public:
    // Opens a folder; the default hands it to the desktop. False when it failed.
    using FolderOpener = std::function<bool(const QUrl&)>;

    Frm_system_product_require(ShellApi& main, entry::Panel* panel, QWidget* parent = nullptr);

    void Combo1_Click() override;
    // Opens the folder of every selected line that names one (新增 and 查询 only).
    void ListView1_DblClick() override;
    void set_folder_opener(FolderOpener opener) { opener_ = std::move(opener); }

protected:
    QStringList combo_entries() const override;
    void enter_add_mode() override;
    void lock_cells(int mode) override;
    bool keeps_cells() const override;
    std::optional<Picked> picked_row(const list_frame::Line& line) const override;
    list_frame::DeleteSteps delete_steps() const override;

private:
    void set_series_labels();
    void open_folder(const QString& path);

    FolderOpener opener_;
};
