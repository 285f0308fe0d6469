// Tables, rows and cells: the text of a cell as Word reads it, and the text
// written into one; a cell's size, shading, alignment and spacing; the rows
// of a table and their cells, and the cells of a row merged into one.
#include "platform/word/document_data.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace word {

// The child of parent named name: the existing one, or a new one placed
// before the first child that the schema puts after it.
pugi::xml_node DocumentData::ordered_child(pugi::xml_node parent, const std::string& name,
                                           const std::vector<std::string>& order) const
{
    if (pugi::xml_node existing = parent.child(name.c_str())) return existing;
    const auto rank = [&](const char* n) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == n) return int(i);
        return -1;
    };
    const int mine = rank(name.c_str());
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (rank(c.name()) > mine) return parent.insert_child_before(name.c_str(), c);
    }
    return parent.append_child(name.c_str());
}

// The width of a cell in twips: its w:tcW when that is a length, else the
// grid columns it spans (counted from the row's w:gridBefore).
long DocumentData::width_twips(pugi::xml_node tc) const
{
    const Names& n = *names;
    const pugi::xml_node tcw = tc.child(n.tcPr.c_str()).child(n.tcW.c_str());
    const std::string type = tcw.attribute(n.type.c_str()).as_string("dxa");
    if (tcw && type == "dxa") {
        bool ok = false;
        const long twips = QString::fromUtf8(tcw.attribute(n.w.c_str()).value()).toLong(&ok);
        if (ok && twips > 0) return std::min(twips, kMaxTwips);
    }
    const pugi::xml_node tr = enclosing(tc, n.tr);
    const pugi::xml_node tbl = enclosing(tr, n.tbl);
    const int before = tr.child(n.trPr.c_str()).child(n.gridBefore.c_str()).attribute(n.val.c_str()).as_int(0);
    long long column = std::clamp(before, 0, kMaxSpan);
    for_each_content_until(tr, [&](pugi::xml_node c) {
        if (c == tc) return false;
        if (is(c, n.tc)) column += span(c);
        return true;
    });
    const long long last = column + span(tc);
    long twips = 0;
    long long i = 0;
    for_each_content_until(tbl.child(n.tblGrid.c_str()), [&](pugi::xml_node col) {
        if (!is(col, n.gridCol)) return true;
        if (i >= column && i < last)
            twips += std::clamp(col.attribute(n.w.c_str()).as_llong(0), 0LL, (long long)kMaxTwips);
        return ++i < last;
    });
    return twips;
}

void DocumentData::run_text(pugi::xml_node node, std::string& out) const
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const char* name = c.name();
        const auto named = [&](const std::string& n) { return std::strcmp(name, n.c_str()) == 0; };
        // The names are told apart most often first: texts, properties, runs.
        if (named(names->t) || named(names->delText)) {
            out += c.text().get();
        } else if (named(names->rPr) || named(names->pPr)) {
            // properties show no text
        } else if (named(names->r)) {
            run_text(c, out);
        } else if (named(names->tab)) {
            out += '\t';
        } else if (named(names->br)) {
            const std::string type = c.attribute(names->type.c_str()).value();
            out += type == "page" ? '\f' : type == "column" ? '\x0e' : '\v';
        } else if (named(names->cr)) {
            out += '\v';
        } else if (named(names->noBreakHyphen)) {
            out += '\x1e';
        } else if (named(names->softHyphen)) {
            out += '\x1f';
        } else if (named(names->sym)) {
            bool ok = false;
            const uint code = QString::fromUtf8(c.attribute(names->char_.c_str()).value()).toUInt(&ok, 16);
            if (ok && code) out += QString(QChar(char16_t(code))).toStdString();
        } else if (named(names->drawing) || named(names->pict) || named(names->object)) {
            out += '\x01';  // a picture or an object in the text
        } else if (named(names->footnoteReference) || named(names->endnoteReference)) {
            out += '\x02';
        } else if (ends_with(name, ":AlternateContent")) {
            // The alternatives show one thing: read the first.
            for (pugi::xml_node alt = c.first_child(); alt; alt = alt.next_sibling())
                if (alt.type() == pugi::node_element) {
                    run_text(alt, out);
                    break;
                }
        } else if (named(names->sdtPr) || named(names->sdtEndPr) || named(names->instrText) ||
                   named(names->delInstrText)) {
            // properties and field codes show no text
        } else if (local_name_is(name, "oMath")) {
            // An equation (Office Math, whatever its prefix) reads as the
            // characters of its runs, in the order they stand.
            walk_below(c, [&](pugi::xml_node m) {
                if (local_name_is(m.name(), "t")) out += m.text().get();
                return true;
            });
        } else {
            run_text(c, out);  // hyperlinks, revisions, fields, content controls
        }
    }
}

void DocumentData::cell_text(pugi::xml_node tc, std::string& out) const
{
    bool after_paragraph = false;
    for_each_content(tc, [&](pugi::xml_node c) {
        if (is(c, names->p)) {
            if (after_paragraph) out += '\r';
            run_text(c, out);
            after_paragraph = true;
        } else if (is(c, names->tbl)) {
            if (after_paragraph) out += '\r';
            table_text(c, out);
            after_paragraph = false;  // a table ends with its row mark
        }
        return true;
    });
    out += "\r\a";
}

void DocumentData::table_text(pugi::xml_node tbl, std::string& out) const
{
    for_each_content(tbl, [&](pugi::xml_node tr) {
        if (!is(tr, names->tr)) return true;
        for_each_content(tr, [&](pugi::xml_node tc) {
            if (is(tc, names->tc)) cell_text(tc, out);
            return true;
        });
        out += "\r\a";
        return true;
    });
}

// ---- Placeholders

bool DocumentData::is_placeholder_style(const char* style_id)
{
    if (std::strcmp(style_id, "PlaceholderText") == 0) return true;  // the id Word gives it in English
    if (!placeholder_styles_known) {
        placeholder_styles_known = true;
        XmlPart styles;
        if (const pugi::xml_node relationships = main_relationships();
            relationships && load_related(styles, relationships, "/styles")) {
            // The styles part may bind WordprocessingML to a prefix of its own.
            const auto attribute = [](pugi::xml_node e, const char* local) {
                for (pugi::xml_attribute a : e.attributes())
                    if (local_name_is(a.name(), local)) return a;
                return pugi::xml_attribute();
            };
            for (pugi::xml_node style : styles.xml.document_element().children()) {
                if (style.type() != pugi::node_element || !local_name_is(style.name(), "style")) continue;
                for (pugi::xml_node c : style.children())
                    if (c.type() == pugi::node_element && local_name_is(c.name(), "name")) {
                        if (QString::fromUtf8(attribute(c, "val").value())
                                .compare(QLatin1String("Placeholder Text"), Qt::CaseInsensitive) == 0)
                            placeholder_styles.insert(attribute(style, "styleId").value());
                        break;
                    }
            }
        }
    }
    return placeholder_styles.count(style_id) > 0;
}

bool DocumentData::is_placeholder_run(pugi::xml_node r)
{
    const pugi::xml_node style = r.child(names->rPr.c_str()).child(names->rStyle.c_str());
    if (style && is_placeholder_style(style.attribute(names->val.c_str()).value())) return true;
    return bool(placeholder_control(r));
}

void DocumentData::drop_placeholder_style(pugi::xml_node rpr)
{
    for (pugi::xml_node style = rpr.child(names->rStyle.c_str()); style;) {
        const pugi::xml_node next = style.next_sibling(names->rStyle.c_str());
        if (is_placeholder_style(style.attribute(names->val.c_str()).value())) rpr.remove_child(style);
        style = next;
    }
}

// ---- Ranges reaching out of a cell

bool DocumentData::is_range_marker(pugi::xml_node e) const
{
    const char* name = e.name();
    if (std::strncmp(name, names->prefix.c_str(), names->prefix.size()) != 0) return false;
    std::string_view kind;
    const std::string_view local(name + names->prefix.size());
    return range_side(local, kind) != 0 || local == "commentReference";
}

bool DocumentData::comment_has_range(const char* id) const
{
    const std::string start = names->prefix + "commentRangeStart", end = names->prefix + "commentRangeEnd";
    const std::string id_name = names->prefix + "id";
    bool found = false;
    walk_below(xml, [&](pugi::xml_node e) {
        found = (e.name() == start || e.name() == end) && std::strcmp(e.attribute(id_name.c_str()).value(), id) == 0;
        return !found;
    });
    return found;
}

std::unique_ptr<pugi::xml_document> DocumentData::reaching_markers(pugi::xml_node tc) const
{
    // A cell that holds no marker costs no walk.
    if (!marked_cells.count(tc.internal_object())) return nullptr;
    const std::string& prefix = names->prefix;
    const std::string id = prefix + "id";
    struct Marker {
        pugi::xml_node node;
        std::string range;  // kind and id
        int side;           // 1 opens, 2 closes, 0 a comment's reference
    };
    std::vector<Marker> markers;
    const auto visit = [&](pugi::xml_node e) {
        const char* name = e.name();
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return true;
        const std::string_view local(name + prefix.size());
        std::string_view kind;
        if (const int side = range_side(local, kind))
            markers.push_back({e, std::string(kind) + ' ' + e.attribute(id.c_str()).value(), side});
        else if (local == "commentReference")
            markers.push_back({e, "commentRange " + std::string(e.attribute(id.c_str()).value()), 0});
        return true;
    };
    // The cell's properties stay as they are, with what they hold.
    for (pugi::xml_node c = tc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !is(c, names->tcPr) && visit(c)) walk_below(c, visit);
    if (markers.empty()) return nullptr;
    std::map<std::string, int> sides;  // range → 1 its start in the cell, 2 its end, 3 both
    for (const Marker& m : markers) sides[m.range] |= m.side;
    auto kept = std::make_unique<pugi::xml_document>();
    pugi::xml_node opening = kept->append_child("opening"), closing = kept->append_child("closing");
    bool any = false;
    for (const Marker& m : markers) {
        const int in_cell = sides[m.range];
        if (in_cell == 3) continue;  // a range all here
        // A reference without an end of its range here: its comment marks
        // a range outside the cell, or, without a range, only the cell.
        if (in_cell == 0 && !comment_has_range(m.node.attribute(id.c_str()).value())) continue;
        any = true;
        if (m.side == 1) {
            opening.append_copy(m.node);
        } else if (m.side == 2) {
            closing.append_copy(m.node);
        } else {
            // A reference keeps its run's formatting, in a run of its own.
            pugi::xml_node r = closing.append_child(names->r.c_str());
            if (is(m.node.parent(), names->r))
                if (const pugi::xml_node rpr = m.node.parent().child(names->rPr.c_str())) r.append_copy(rpr);
            r.append_copy(m.node);
        }
    }
    return any ? std::move(kept) : nullptr;
}

void DocumentData::place_markers(pugi::xml_node np, const pugi::xml_document& kept) const
{
    pugi::xml_node after = np.child(names->pPr.c_str());
    for (pugi::xml_node m : kept.child("opening").children())
        after = after ? np.insert_copy_after(m, after) : np.prepend_copy(m);
    for (pugi::xml_node m : kept.child("closing").children()) np.append_copy(m);
}

// ---- Cell

QString Cell::text() const
{
    std::string out;
    doc_->cell_text(pugi::xml_node(node_), out);
    return QString::fromStdString(out);
}

namespace {

// A copy of a paragraph mark's properties made the properties of a run: what
// only a mark carries (its own insertion, deletion or move, the record of its
// changed formatting) goes.
void as_run_properties(pugi::xml_node rpr)
{
    for (pugi::xml_node c = rpr.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (c.type() != pugi::node_element) {
            c = next;
            continue;
        }
        for (const char* local : {"ins", "del", "moveFrom", "moveTo", "rPrChange"})
            if (local_name_is(c.name(), local)) {
                rpr.remove_child(c);
                break;
            }
        c = next;
    }
}

}  // namespace

void Cell::set_text(const QString& text)
{
    const Names& n = *doc_->names;
    pugi::xml_node tc(node_);
    pugi::xml_node first_p = doc_->nth(tc, n.p, 1);
    // The first run of the first paragraph, else of the cell, that shows
    // something: a run without text (<w:r/>, <w:r><w:t/></w:r>) counts as
    // none, as Word drops it, and so does a placeholder, whose look is no
    // value's.
    pugi::xml_node run, placeholder;
    std::string shown;
    const auto find_run = [&](pugi::xml_node x) {
        if (!doc_->is(x, n.r)) return true;
        if (doc_->is_placeholder_run(x)) {
            if (!placeholder) placeholder = x;
            return true;
        }
        shown.clear();
        doc_->run_text(x, shown);
        if (shown.empty()) return true;
        run = x;
        return false;
    };
    if (first_p) walk_below(first_p, find_run);
    // Else the rest of the cell; its properties hold no run.
    for (pugi::xml_node c = tc.first_child(); c && !run; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || c == first_p || doc_->is(c, n.tcPr)) continue;
        if (find_run(c)) walk_below(c, find_run);
    }
    pugi::xml_node rpr = run ? run.child(n.rPr.c_str()) : pugi::xml_node();
    // A value written over a placeholder takes the formatting that its
    // content control gives what it holds, where the control gives one.
    const pugi::xml_node control_rpr =
        !run && placeholder ? doc_->placeholder_control(placeholder).child(n.sdtPr.c_str()).child(n.rPr.c_str())
                            : pugi::xml_node();
    const std::unique_ptr<pugi::xml_document> kept = doc_->reaching_markers(tc);

    // The paragraph that stays: the first one, where it stands in the cell
    // itself after the cell's properties, cleared below of all but its own
    // properties; else a new last one that takes those properties. The run
    // takes the properties of the run found; everything else goes below.
    const pugi::xml_node ppr = first_p ? first_p.child(n.pPr.c_str()) : pugi::xml_node();
    bool reuse = first_p && first_p.parent() == tc;
    for (pugi::xml_node c = first_p.next_sibling(); reuse && c; c = c.next_sibling())
        if (doc_->is(c, n.tcPr)) reuse = false;
    pugi::xml_node np = reuse ? first_p : tc.append_child(n.p.c_str());
    if (reuse)
        np.remove_attributes();
    else if (ppr)
        np.append_move(ppr);
    // The run found stays where it stands when it is a child of the paragraph
    // that stays, after that paragraph's properties: cleared of its attributes
    // and of all but its properties, it is what a new run would be.
    bool keep_run = reuse && run && run.parent() == np;
    if (keep_run && ppr) {
        keep_run = false;
        for (pugi::xml_node c = ppr.next_sibling(); c && !keep_run; c = c.next_sibling()) keep_run = c == run;
    }
    pugi::xml_node nr;
    if (keep_run) {
        nr = run;
        nr.remove_attributes();
        for (pugi::xml_node c = nr.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            if (c != rpr) nr.remove_child(c);
            c = next;
        }
    } else {
        nr = np.append_child(n.r.c_str());
        if (rpr)
            nr.append_move(rpr);
        else if (control_rpr)
            as_run_properties(nr.append_copy(control_rpr));
        else if (const pugi::xml_node mark = ppr.child(n.rPr.c_str()))
            as_run_properties(nr.append_copy(mark));
        // A mark may carry the placeholder's look of the control it held.
        if (const pugi::xml_node props = nr.child(n.rPr.c_str())) doc_->drop_placeholder_style(props);
    }

    // The text as UTF-8, walked byte by byte: the characters that become
    // elements, and the control characters that are dropped, are all ASCII.
    const QByteArray utf8 = text.toUtf8();
    std::string piece;
    const auto flush = [&] {
        if (piece.empty()) return;
        pugi::xml_node t = nr.append_child(n.t.c_str());
        t.append_attribute("xml:space") = "preserve";
        t.text().set(piece.c_str());
        piece.clear();
    };
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char ch = utf8[i];
        if (ch == '\t') {
            flush();
            nr.append_child(n.tab.c_str());
        } else if (ch == '\n' || ch == '\r' || ch == '\v') {
            if (ch == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;  // CR LF is one break
            flush();
            nr.append_child(n.br.c_str());
        } else if (static_cast<unsigned char>(ch) >= 0x20) {
            piece += ch;
        }
    }
    flush();

    for (pugi::xml_node c = reuse ? np.first_child() : pugi::xml_node(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (c != ppr && c != nr) np.remove_child(c);
        c = next;
    }
    doc_->keep_only(tc, np, kept.get());
    ++doc_->content_edits;
    doc_->changed = true;
}

double Cell::height() const
{
    const Names& n = *doc_->names;
    const pugi::xml_node tr = doc_->enclosing(pugi::xml_node(node_), n.tr);
    const long twips = tr.child(n.trPr.c_str()).child(n.trHeight.c_str()).attribute(n.val.c_str()).as_llong(0);
    return twips > 0 ? twips / 20.0 : kUnstoredRowHeight;
}

double Cell::width() const
{
    return doc_->width_twips(pugi::xml_node(node_)) / 20.0;
}

void Cell::set_shading(int colour)
{
    const Names& n = *doc_->names;
    pugi::xml_node tcpr = doc_->properties(pugi::xml_node(node_), n.tcPr);
    pugi::xml_node shd = doc_->ordered_child(tcpr, n.shd, n.tcPr_order);
    // Theme colours and patterns of the old shading would override the fill.
    shd.remove_attributes();
    char fill[7];
    std::snprintf(fill, sizeof fill, "%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    shd.append_attribute(n.val.c_str()) = "clear";
    shd.append_attribute(n.color.c_str()) = "auto";
    shd.append_attribute(n.fill.c_str()) = fill;
    doc_->changed = true;
}

void Cell::set_alignment(Alignment alignment)
{
    const Names& n = *doc_->names;
    const char* value = alignment == Alignment::Center    ? "center"
                        : alignment == Alignment::Right   ? "right"
                        : alignment == Alignment::Justify ? "both"
                                                          : "left";
    for (pugi::xpath_node x : pugi::xml_node(node_).select_nodes((".//" + n.p).c_str())) {
        pugi::xml_node jc = doc_->ordered_child(doc_->properties(x.node(), n.pPr), n.jc, n.pPr_order);
        jc.remove_attributes();
        jc.append_attribute(n.val.c_str()) = value;
    }
    doc_->changed = true;
}

void Cell::set_space_before_lines(double lines)
{
    const Names& n = *doc_->names;
    // Word takes no negative spacing: such a value counts as none.
    const double l = std::isfinite(lines) && lines > 0 ? lines : 0.0;
    const std::string hundredths = std::to_string(std::llround(l * 100));
    const std::string twips = std::to_string(std::llround(l * 12 * 20));
    for (pugi::xpath_node x : pugi::xml_node(node_).select_nodes((".//" + n.p).c_str())) {
        pugi::xml_node spacing = doc_->ordered_child(doc_->properties(x.node(), n.pPr), n.spacing, n.pPr_order);
        // Automatic spacing would win over the lines.
        spacing.remove_attribute(n.beforeAutospacing.c_str());
        for (const std::string* name : {&n.beforeLines, &n.before}) {
            pugi::xml_attribute attr = spacing.attribute(name->c_str());
            if (!attr) attr = spacing.append_attribute(name->c_str());
            attr = (name == &n.before ? twips : hundredths).c_str();
        }
    }
    doc_->changed = true;
}

// ---- Table

int Table::rows() const
{
    return doc_->count(pugi::xml_node(node_), doc_->names->tr);
}

int Table::columns() const
{
    const Names& n = *doc_->names;
    pugi::xml_node tbl(node_);
    const int grid = doc_->count(tbl.child(n.tblGrid.c_str()), n.gridCol);
    if (grid > 0) return grid;
    // A table without a grid: the widest row, spans counted.
    long long widest = 0;
    doc_->for_each_content(tbl, [&](pugi::xml_node tr) {
        if (!doc_->is(tr, n.tr)) return true;
        long long width = 0;
        doc_->for_each_content(tr, [&](pugi::xml_node tc) {
            if (doc_->is(tc, n.tc)) width += doc_->span(tc);
            return true;
        });
        widest = std::max(widest, width);
        return true;
    });
    return int(std::min<long long>(widest, INT_MAX));
}

std::optional<Cell> Table::cell(int r, int c) const
{
    if (r < 1 || c < 1) return std::nullopt;
    const Names& n = *doc_->names;
    pugi::xml_node tr = doc_->nth(pugi::xml_node(node_), n.tr, r);
    if (!tr) return std::nullopt;
    pugi::xml_node tc = doc_->nth(tr, n.tc, c);
    if (!tc) return std::nullopt;
    return Cell::addressable(doc_, tc.internal_object());
}

std::optional<Cell> Cell::addressable(DocumentData* doc, pugi::xml_node_struct* node)
{
    const Names& n = *doc->names;
    const pugi::xml_node tc(node);
    pugi::xml_node vmerge = tc.child(n.tcPr.c_str()).child(n.vMerge.c_str());
    if (vmerge && std::strcmp(vmerge.attribute(n.val.c_str()).as_string("continue"), "restart") != 0)
        return std::nullopt;
    return Cell(doc, node);
}

std::vector<std::optional<Cell>> Row::cells() const
{
    std::vector<std::optional<Cell>> cells;
    doc_->for_each_content(pugi::xml_node(node_), [&](pugi::xml_node tc) {
        if (doc_->is(tc, doc_->names->tc)) cells.push_back(Cell::addressable(doc_, tc.internal_object()));
        return true;
    });
    return cells;
}

std::vector<std::optional<Cell>> Table::row_cells(int r) const
{
    const pugi::xml_node tr = r >= 1 ? doc_->nth(pugi::xml_node(node_), doc_->names->tr, r) : pugi::xml_node();
    if (!tr) return {};
    return Row(doc_, tr.internal_object()).cells();
}

std::vector<Row> Table::all_rows() const
{
    std::vector<Row> rows;
    doc_->for_each_content(pugi::xml_node(node_), [&](pugi::xml_node tr) {
        if (doc_->is(tr, doc_->names->tr)) rows.push_back(Row(doc_, tr.internal_object()));
        return true;
    });
    return rows;
}

int Table::cells_in_row(int r) const
{
    if (r < 1) return 0;
    const pugi::xml_node tr = doc_->nth(pugi::xml_node(node_), doc_->names->tr, r);
    return tr ? doc_->count(tr, doc_->names->tc) : 0;
}

Result<Cell> Table::merge_cells(int r, int c_from, int c_to)
{
    const Names& n = *doc_->names;
    const auto fail = [&](const QString& why) {
        return Result<Cell>{std::nullopt,
                            QStringLiteral("第%1行第%2至%3个单元格不能合并：%4").arg(r).arg(c_from).arg(c_to).arg(why)};
    };
    const pugi::xml_node tr = r >= 1 ? doc_->nth(pugi::xml_node(node_), n.tr, r) : pugi::xml_node();
    if (!tr) return fail(QStringLiteral("表中没有这一行"));
    if (c_from < 1 || c_to < c_from) return fail(QStringLiteral("单元格的范围不对"));
    if (c_from == c_to) {
        std::optional<Cell> only = cell(r, c_from);
        if (!only) return fail(QStringLiteral("没有这个单元格"));
        return {*only, QString()};
    }
    std::vector<pugi::xml_node> cells;
    for (int c = c_from; c <= c_to; ++c) {
        const pugi::xml_node tc = doc_->nth(tr, n.tc, c);
        if (!tc) return fail(QStringLiteral("这一行没有第%1个单元格").arg(c));
        if (doc_->in_vertical_merge(tc)) return fail(QStringLiteral("第%1个单元格在纵向合并之中").arg(c));
        cells.push_back(tc);
    }

    ++doc_->content_edits;
    long long span = 0;
    long twips = 0;
    for (const pugi::xml_node tc : cells) {
        span += doc_->span(tc);
        twips += doc_->width_twips(tc);
    }
    span = std::min<long long>(span, INT_MAX);
    pugi::xml_node first = cells.front();
    pugi::xml_node tcpr = doc_->properties(first, n.tcPr);
    pugi::xml_node tcw = doc_->ordered_child(tcpr, n.tcW, n.tcPr_order);
    tcw.remove_attributes();
    tcw.append_attribute(n.w.c_str()) = std::to_string(twips).c_str();
    tcw.append_attribute(n.type.c_str()) = "dxa";
    pugi::xml_node grid_span = doc_->ordered_child(tcpr, n.gridSpan, n.tcPr_order);
    grid_span.remove_attributes();
    grid_span.append_attribute(n.val.c_str()) = static_cast<long long>(span);

    // The paragraphs that go (they hold no text) leave their range markers
    // and comment references: those go to the start of the next paragraph
    // that stays, else to the end of the merged cell, keeping their order.
    std::vector<pugi::xml_node> markers;
    const auto place = [&](pugi::xml_node p, bool at_start) {
        pugi::xml_node after = at_start ? p.child(n.pPr.c_str()) : p.last_child();
        for (const pugi::xml_node m : markers) after = after ? p.insert_move_after(m, after) : p.prepend_move(m);
        markers.clear();
    };
    for (size_t i = 1; i < cells.size(); ++i) {
        std::vector<pugi::xml_node> content;
        doc_->for_each_content(cells[i], [&](pugi::xml_node c) {
            content.push_back(c);
            return true;
        });
        for (const pugi::xml_node c : content) {
            const bool paragraph = doc_->is(c, n.p);
            if (doc_->is(c, n.tbl) || (paragraph && !doc_->is_empty_paragraph(c))) {
                if (paragraph && !markers.empty()) place(c, true);
                first.append_move(c);
            } else {
                // An empty paragraph, the cell's properties, or a marker
                // standing in the cell itself.
                const auto note = [&](pugi::xml_node e) {
                    if (!doc_->is_range_marker(e)) return true;
                    // A reference goes with its run, which shows nothing here.
                    const pugi::xml_node r = doc_->is(e.parent(), n.r) ? e.parent() : e;
                    if (markers.empty() || markers.back() != r) markers.push_back(r);
                    return true;
                };
                if (note(c)) walk_below(c, note);
            }
        }
    }
    // A cell ends with a paragraph.
    pugi::xml_node last = first.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (!last || !doc_->is(last, n.p)) last = first.append_child(n.p.c_str());
    if (!markers.empty()) place(last, false);
    // The other cells go once nothing of theirs is waiting to be placed; what
    // they held of ranges is the merged cell's.
    for (size_t i = 1; i < cells.size(); ++i) {
        if (doc_->marked_cells.erase(cells[i].internal_object())) doc_->marked_cells.insert(first.internal_object());
        cells[i].parent().remove_child(cells[i]);
    }
    doc_->changed = true;
    return {Cell(doc_, first.internal_object()), QString()};
}

}  // namespace word
