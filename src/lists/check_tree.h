// A tree of tick boxes built from coded rows (codes of 2, 4 or 6 characters,
// a row's parent being the row whose code is its own without the last two):
// the rights tree of the operator editor and the tree of 数据初始化. No
// widgets here: the window shows the nodes and applies the ticks the model
// decides.
#pragma once

#include "platform/db/db.h"

#include <QString>

#include <optional>
#include <vector>

namespace check_tree {

// One row of the catalogue a tree is built from.
struct Row {
    QString text;
    QString code;
    std::optional<qint64> number;  // the row's 序号 where the catalogue numbers its rows
};

// What the building does with a row it cannot place (a code of another
// length, a repeated code, a parent missing or coming after the child, a
// number out of its place): refuse the whole catalogue, or leave the row out.
enum class BadRows { Refuse, Skip };

struct Node {
    QString key;  // "A" + code
    QString text;
    QString code;
    int parent = -1;            // index of the parent node, -1 on the top level
    std::vector<int> children;  // in the order they were added
};

class Model {
public:
    int count() const { return int(nodes_.size()); }
    const Node& node(int index) const { return nodes_[std::size_t(index)]; }
    bool ticked(int index) const { return ticked_[std::size_t(index)]; }
    bool expanded(int index) const { return expanded_[std::size_t(index)]; }
    // The texts from the top-level node down to the node, joined by "\".
    QString full_path(int index) const;

    // Sets one node without spreading (the building, a tick read from a text).
    void set_ticked(int index, bool state) { ticked_[std::size_t(index)] = state; }
    void set_all_ticked(bool state);

    // Ticks the nodes from a text of "0"/"1", one character per node; the text
    // is padded in place with "0" up to the node count, characters beyond the
    // last node are ignored. Nothing spreads.
    void tick_from(QString& flags);
    // One character per node: "1" ticked, "0" not.
    QString flags() const;

    // The user ticked or cleared a node: every descendant takes its state,
    // then each ancestor, from the node's parent up, is ticked exactly when
    // one of its children is. Returns the nodes whose tick changed, the node
    // itself first.
    std::vector<int> check(int index, bool state);

    // 全选: every node takes the state, expanded when ticked and collapsed when not.
    void select_all(bool state);
    // 反选: every node takes the opposite of its tick; nothing spreads.
    void invert_all();

private:
    friend struct Builder;
    std::vector<Node> nodes_;
    std::vector<bool> ticked_;
    std::vector<bool> expanded_;
};

struct Built {
    Model model;
    // Refuse: why the catalogue cannot be used (empty when it can).
    QString refusal;
    // Skip: the rows (0-based) that were left out.
    std::vector<int> skipped;
    bool usable() const { return refusal.isEmpty(); }
};

// The tree of the rows in their order. With BadRows::Refuse each row's number
// must be its 1-based place (where the row carries one).
Built build(const std::vector<Row>& rows, BadRows bad_rows);

// The rows of the rights catalogue T_System read whole: 序号 first,
// FunctionName second, Code fourth.
std::vector<Row> rights_rows(const db::RowSet& catalogue);

// The rights catalogue T_System as the rights tree uses it: every row must
// keep its place, or the catalogue is refused with a message naming the row.
// A catalogue that cannot be read is refused too.
Built rights_catalogue();

}  // namespace check_tree
