// Searching a window's list as the user does: its mode 查询 opens the search
// dialog, a field is chosen and a text typed in each condition row, and the
// dialog is closed by its close box.
#pragma once

#include "search/forms/frm_query.h"
#include "support/modal.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>
#include <utility>
#include <vector>

// Field and text of the condition rows from the first on; false when the
// dialog never came up or a field is not offered.
template <class W>
bool search_with(W* window, const std::vector<std::pair<QString, QString>>& conditions,
                 const std::function<void(Frm_Query&)>& also = {})
{
    bool offered = true;
    const bool shown = with_modal<Frm_Query>([window] { window->select_mode(1); },
                                             [&](Frm_Query& d) {
                                                 for (std::size_t i = 0; i < conditions.size() && i < 4; ++i) {
                                                     QComboBox* c = d.Combo1(int(i));
                                                     const int k = c->findText(conditions[i].first);
                                                     if (k < 0) {
                                                         offered = false;
                                                         return;
                                                     }
                                                     c->setCurrentIndex(k);
                                                     Q_EMIT c->activated(k);
                                                     d.Text1(int(i))->setText(conditions[i].second);
                                                 }
                                                 if (also) also(d);
                                             });
    return shown && offered;
}
