/*
 * Collects the captions of the entry cells in use, never asking for more rows than the entry area
 * has built.
 */
#include "mainwindow/forms/current_window.h"

#include <QLabel>

#include <algorithm>

namespace current_window {

QStringList entry_captions(ShellApi& main)
{
    QStringList captions;
    const int count = std::min(main.shell().entry_cell_count, main.row_count());
    for (int i = 0; i < count; ++i)
        if (const QLabel* l = main.Label1(i)) captions << l->text();
    return captions;
}

}  // namespace current_window
