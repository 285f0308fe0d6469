/*
 * Turns coded catalogue rows into a flat list of nodes linked by index, and works out the ticks on
 * them. For the rights tree, rights_catalogue reads the table, rights_rows picks the columns and
 * build places the rows. A row is placed only after its parent, so a parent's index is below those
 * of its children. Ticks and expanded flags lie beside the nodes in the same order, which lets one
 * index address a node, its tick and its character in a flags text.
 */
#include "lists/check_tree.h"

#include "data/db_files.h"
#include "data/keyed_reads.h"

#include <QHash>

namespace check_tree {

QString Model::full_path(int index) const
{
    QString path = node(index).text;
    for (int p = node(index).parent; p >= 0; p = node(p).parent) path = node(p).text + QLatin1Char('\\') + path;
    return path;
}

void Model::set_all_ticked(bool state)
{
    ticked_.assign(nodes_.size(), state);
}

void Model::tick_from(QString& flags)
{
    // With 5 nodes, "101" becomes "10100" in the caller's own text, so the loop below finds a
    // character for every node.
    if (flags.size() < count()) flags += QString(count() - flags.size(), QLatin1Char('0'));
    for (int k = 0; k < count(); ++k) set_ticked(k, flags.at(k) == QLatin1Char('1'));
}

QString Model::flags() const
{
    QString out;
    out.reserve(count());
    for (int k = 0; k < count(); ++k) out += ticked(k) ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

std::vector<int> Model::check(int index, bool state)
{
    std::vector<int> changed;
    auto set = [&](int i, bool s) {
        // A node that already has the state stays out of the returned list, so the caller redraws
        // only real changes.
        if (ticked(i) == s) return;
        set_ticked(i, s);
        changed.push_back(i);
    };
    set(index, state);
    // Downwards: every descendant, each child before its own children.
    std::vector<int> pending(node(index).children.rbegin(), node(index).children.rend());
    while (!pending.empty()) {
        const int i = pending.back();
        pending.pop_back();
        set(i, state);
        // Pushed in reverse because the next node is taken from the back: the first child comes
        // first, and its whole branch before its sibling.
        pending.insert(pending.end(), node(i).children.rbegin(), node(i).children.rend());
    }
    // Upwards: a parent is ticked when one of its children is.
    for (int i = index; node(i).parent >= 0; i = node(i).parent) {
        const int parent = node(i).parent;
        bool any = false;
        // Clearing one of two ticked children leaves the parent ticked; clearing the second clears
        // it too. The climb goes on to the top even where a parent kept its tick.
        for (int sibling : node(parent).children) any = any || ticked(sibling);
        set(parent, any);
    }
    return changed;
}

void Model::select_all(bool state)
{
    ticked_.assign(nodes_.size(), state);
    expanded_.assign(nodes_.size(), state);
}

void Model::invert_all()
{
    for (int k = 0; k < count(); ++k) set_ticked(k, !ticked(k));
}

struct Builder {
    static Built run(const std::vector<Row>& rows, BadRows bad_rows)
    {
        Built b;
        // Holds placed rows only, so with Skip the rows below a skipped row find no parent and are
        // skipped as well.
        QHash<QString, int> by_code;
        auto refuse = [&](int row, const QString& why) {
            b.refusal = QStringLiteral("权限目录有误（第%1行%2），不能设置权限").arg(row + 1).arg(why);
            // The half-built tree is dropped, so a refused catalogue hands out no nodes.
            b.model = Model();
        };
        for (int r = 0; r < int(rows.size()); ++r) {
            const Row& row = rows[std::size_t(r)];
            QString why;
            int parent = -1;
            const qsizetype len = row.code.size();
            if (len != 2 && len != 4 && len != 6)
                why = QStringLiteral("：代码“%1”不是2、4或6位").arg(row.code);
            else if (by_code.contains(row.code))
                why = QStringLiteral("：代码“%1”重复").arg(row.code);
            else if (len > 2) {
                // Code "010203" looks for "0102". A parent further down the rows is not in by_code
                // yet and counts as missing.
                parent = by_code.value(row.code.left(len - 2), -1);
                if (parent < 0) why = QStringLiteral("：上级代码“%1”不在它之前").arg(row.code.left(len - 2));
            }
            if (why.isEmpty() && bad_rows == BadRows::Refuse && row.number && *row.number != b.model.count() + 1)
                why = QStringLiteral("：序号%1应为%2").arg(*row.number).arg(b.model.count() + 1);
            if (!why.isEmpty()) {
                if (bad_rows == BadRows::Refuse) {
                    refuse(r, why);
                    return b;
                }
                b.skipped.push_back(r);
                continue;
            }
            const int index = b.model.count();
            b.model.nodes_.push_back({QStringLiteral("A") + row.code, row.text, row.code, parent, {}});
            if (parent >= 0) b.model.nodes_[std::size_t(parent)].children.push_back(index);
            by_code.insert(row.code, index);
        }
        // The readers and setters index these lists without a range check, so both must have one
        // entry per node before the model is handed out.
        b.model.ticked_.assign(b.model.nodes_.size(), false);
        b.model.expanded_.assign(b.model.nodes_.size(), false);
        return b;
    }
};

Built build(const std::vector<Row>& rows, BadRows bad_rows)
{
    return Builder::run(rows, bad_rows);
}

std::vector<Row> rights_rows(const db::RowSet& catalogue)
{
    std::vector<Row> rows;
    if (catalogue.fieldCount() < 4) return rows;
    rows.reserve(std::size_t(catalogue.recordCount()));
    for (int r = 0; r < catalogue.recordCount(); ++r) {
        bool ok = false;
        const qint64 n = catalogue.at(0, r).toInt(&ok);
        // A number that does not read as one is out of its place.
        rows.push_back({catalogue.text(1, r), catalogue.text(3, r), ok ? n : -1});
    }
    return rows;
}

Built rights_catalogue()
{
    const db::RowSet catalogue = accessfield::select_rows(fun_ml::system_db_path(), accessfield::keys::kSystemRights,
                                                          QString(), accessfield::ReadContext());
    // An empty table is accepted whatever its columns and gives an empty, usable tree.
    if (catalogue.failed() || (catalogue.recordCount() > 0 && catalogue.fieldCount() < 4)) {
        Built b;
        b.refusal = QStringLiteral("权限目录无法读取，不能设置权限：") +
                    (catalogue.failed() ? catalogue.error() : QStringLiteral("列数不足"));
        return b;
    }
    return build(rights_rows(catalogue), BadRows::Refuse);
}

}  // namespace check_tree
