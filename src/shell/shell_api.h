// What a window may ask of the shell it lives in: the shared state and its
// status bar, the entry cells and the entry panel, the registry of windows and
// the public operations of other windows. Windows hold a ShellApi&, never the
// main window itself, and never reach into another window's widgets: a window
// offers an operation (a public member, or a Q_INVOKABLE one named below) and
// the caller calls it.
#pragma once

#include "shell/shell_state.h"

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;
class QPoint;
class QWidget;

namespace mod_mdimain_set {
struct EntryPanel;
struct PanelMetrics;
}  // namespace mod_mdimain_set

// Operations that windows of several kinds offer by name.
namespace window_ops {
// QString current_series() const: the series its series selector shows.
inline constexpr const char* kCurrentSeries = "current_series";
}  // namespace window_ops

class ShellApi {
public:
    virtual ~ShellApi() = default;

    // ---- Shared state ------------------------------------------------------
    virtual ShellState& shell() = 0;
    // Draws the status panels from the shell state.
    virtual void refresh_status_bar() = 0;
    // The widget windows are parented to (for modal dialogs).
    virtual QWidget* shell_widget() = 0;

    // ---- Entry cells and panel ---------------------------------------------
    virtual int row_count() const = 0;
    virtual QLabel* Label1(int i) const = 0;
    virtual QLineEdit* Text1(int i) const = 0;
    // The missing-items warning of the open drawing: shown for a count of 1 or
    // more, hidden otherwise; its text while shown, else empty.
    virtual void set_missing_items(int count) = 0;
    virtual QString missing_items_warning() const = 0;
    virtual int picture1_width_twips() const = 0;
    virtual void set_line1_end(int x2_twips) = 0;
    virtual mod_mdimain_set::PanelMetrics panel_metrics() const = 0;
    virtual void apply_entry_panel(const mod_mdimain_set::EntryPanel& panel) = 0;
    virtual void clear_entry_panel() = 0;
    // Shows or hides entry row i: its caption, cell and frame.
    virtual void set_cell_shown(int i, bool shown) = 0;
    // Hides the choice list laid over a focused entry cell.
    virtual void hide_overlay() = 0;
    virtual void grid_audit_lock() = 0;
    virtual void picturevisual() = 0;
    virtual void data_label_change(bool force) = 0;
    // The zoom menu 放大缩小 at a screen position.
    virtual void popup_zoom_menu(const QPoint& global) = 0;

    // ---- Windows -----------------------------------------------------------
    // The loaded instance of a registered class, or nullptr.
    virtual QWidget* window(const QString& class_name) const = 0;
    // A fresh instance, not shown (modal dialogs: the caller runs and deletes it).
    virtual QWidget* create_window(const QString& class_name) = 0;
    // A fresh instance shown as the active child window.
    virtual QWidget* load_window(const QString& class_name) = 0;
    // A text-returning public operation of the loaded instance of a class;
    // empty when the window is not loaded or does not offer it.
    virtual QString window_text(const QString& class_name, const char* operation) const = 0;

    template <class W>
    W* window() const
    {
        return qobject_cast<W*>(window(QString::fromLatin1(W::staticMetaObject.className())));
    }
    template <class W>
    W* load_window()
    {
        return qobject_cast<W*>(load_window(QString::fromLatin1(W::staticMetaObject.className())));
    }
};

// The text a window's public operation returns; empty when the window is
// missing or does not offer the operation.
QString operation_text(QObject* window, const char* operation);
