/*
 * Keeps the entry cells' lists long enough for each write, and carries a group's highest number
 * from one save to the next.
 */
#include "shell/save_context.h"

#include "platform/db/db.h"

#include <algorithm>

namespace saving {

void EntryCells::set_text(int i, const QString& text)
{
    if (i < 0) return;
    while (texts.size() <= i) texts << QString();
    texts[i] = text;
}

void EntryCells::set_colour(int i, int colour)
{
    if (i < 0) return;
    // Setting colour 3 on an empty list leaves cells 0 to 2 white.
    if (int(colours.size()) <= i) colours.resize(std::size_t(i) + 1, kWhite);
    colours[std::size_t(i)] = colour;
}

bool RunNumbers::TextOrder::operator()(const QStringList& a, const QStringList& b) const
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (const int order = db::jet_compare(a.at(i), b.at(i)); order != 0) return order < 0;
    // With equal leading texts the shorter list sorts first, so {"A"} and {"A", "B"} stay separate
    // groups.
    return a.size() < b.size();
}

std::optional<int> RunNumbers::highest(const QStringList& group) const
{
    const auto it = highest_.find(group);
    if (it == highest_.end()) return std::nullopt;
    return it->second;
}

void RunNumbers::keep(const QStringList& group, int highest)
{
    highest_[group] = highest;
}

void RunNumbers::offer(const QStringList& group, int number)
{
    offered_ = std::pair{group, number};
}

void RunNumbers::settle(bool saved)
{
    if (saved && offered_) keep(offered_->first, offered_->second);
    // Dropped on both outcomes, so a later row that offers nothing cannot keep this number.
    offered_.reset();
}

}  // namespace saving
