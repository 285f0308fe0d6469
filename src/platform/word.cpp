/*
 * Opens a Word package, gives access to the tables in its body, replaces the content of cells and
 * saves the result as a new package. Document::open() loads the file into memory, finds the main
 * part through the package's relationships and parses it into a tree; tables(), cell() and text()
 * then walk that tree on demand. Tables and cells are light handles made of a pointer to the
 * DocumentData and a tree node, so the Document must outlive them. Cell::set_text() edits the tree
 * and sets the changed flag, which tells save_as() whether to write the main part anew or copy it
 * like the other parts.
 */
#include "platform/word.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <zip.h>
#include <pugixml.hpp>

#include <cstring>
#include <string>

namespace word {

namespace {

// The same vocabulary has one namespace in Transitional documents and another in Strict ones;
// open() takes either.
constexpr const char* kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kStrictMainNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";
// The declaration is kept as a node so that saving writes it back. Text made of blanks alone is
// kept too, or a run holding a single space between two words would lose it.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

QString zip_error_text(zip_error_t* e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

// Lets element names be matched whatever their prefix, as with "mc:AlternateContent" against
// ":AlternateContent".
bool ends_with(const char* s, const char* tail)
{
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// Reads one entry of an open package whole.
Result<QByteArray> read_entry(zip_t* za, zip_uint64_t index)
{
    // The size must be known beforehand, as the buffer is allocated once and a read of any other
    // length counts as an error.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return {std::nullopt, QStringLiteral("cannot read part %1: %2").arg(index).arg(zip_strerror(za))};
    zip_file_t* f = zip_fopen_index(za, index, 0);
    if (!f) return {std::nullopt, QStringLiteral("cannot open part %1: %2").arg(st.name).arg(zip_strerror(za))};
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = st.size ? zip_fread(f, data.data(), st.size) : 0;
    // The message is taken before the entry is closed, because it is read from f.
    const QString error = got == zip_int64_t(st.size)
                              ? QString()
                              : QStringLiteral("cannot read part %1: %2").arg(st.name).arg(zip_file_strerror(f));
    zip_fclose(f);
    if (!error.isEmpty()) return {std::nullopt, error};
    return {std::move(data), QString()};
}

}  // namespace

// The element names of the main document, with the prefix the document binds
// to the WordprocessingML namespace.
struct Names {
    // val, type and char_ name attributes, the others elements.
    std::string body, tbl, tblGrid, gridCol, tr, tc, tcPr, vMerge, gridSpan, val, p, pPr, r, rPr, t, delText, tab, br,
        cr, type, noBreakHyphen, softHyphen, sym, char_, drawing, pict, object, footnoteReference, endnoteReference,
        sdt, sdtContent, sdtPr, sdtEndPr, customXml, instrText, delInstrText;

    // w ends with its colon, so "w:" gives "w:tbl". It is empty when the namespace is the
    // document's default, and the names are then bare.
    explicit Names(const std::string& w)
    {
        const auto n = [&](const char* local) { return w + local; };
        body = n("body"), tbl = n("tbl"), tblGrid = n("tblGrid"), gridCol = n("gridCol"), tr = n("tr"), tc = n("tc");
        tcPr = n("tcPr"), vMerge = n("vMerge"), gridSpan = n("gridSpan"), val = n("val"), p = n("p"), pPr = n("pPr");
        r = n("r"), rPr = n("rPr"), t = n("t"), delText = n("delText"), tab = n("tab"), br = n("br"), cr = n("cr");
        type = n("type"), noBreakHyphen = n("noBreakHyphen"), softHyphen = n("softHyphen"), sym = n("sym");
        char_ = n("char"), drawing = n("drawing"), pict = n("pict"), object = n("object");
        footnoteReference = n("footnoteReference"), endnoteReference = n("endnoteReference");
        sdt = n("sdt"), sdtContent = n("sdtContent"), sdtPr = n("sdtPr"), sdtEndPr = n("sdtEndPr");
        customXml = n("customXml"), instrText = n("instrText"), delInstrText = n("delInstrText");
    }
};

// The state behind a Document and its handles. The zip reads straight from bytes, so bytes must
// stay unaltered while it is open; the destructor's body closes it before the members go.
struct DocumentData {
    QString path;
    QByteArray bytes;  // the package as read; the zip below reads from it
    zip_t* zip = nullptr;
    QString main_part;
    qsizetype main_size = 0;  // bytes of the main part as read
    pugi::xml_document xml;
    std::unique_ptr<Names> names;
    // Set by Cell::set_text() and not cleared by saving, so each later save_as() writes the edited
    // tree as well.
    bool changed = false;

    ~DocumentData()
    {
        // Closes the archive without writing anything.
        if (zip) zip_discard(zip);
    }

    bool is(pugi::xml_node n, const std::string& name) const { return std::strcmp(n.name(), name.c_str()) == 0; }

    // Calls fn for each element child of node, looking through the content
    // controls and custom XML that may wrap body, row and cell content, while
    // fn returns true; false when fn stopped the walk.
    template <class F>
    bool for_each_content_until(pugi::xml_node node, F&& fn) const
    {
        // The next sibling is looked up after fn returns, so fn must not remove the node it is
        // given.
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (is(c, names->sdt)) {
                // A control without content yields a null node, which has no children, and the
                // walk goes on.
                if (!for_each_content_until(c.child(names->sdtContent.c_str()), fn)) return false;
            } else if (is(c, names->customXml)) {
                if (!for_each_content_until(c, fn)) return false;
            } else if (!fn(c)) {
                return false;
            }
        }
        return true;
    }
    template <class F>
    void for_each_content(pugi::xml_node node, F&& fn) const
    {
        for_each_content_until(node, fn);
    }

    // The n-th (from 1) content child of node named name.
    pugi::xml_node nth(pugi::xml_node node, const std::string& name, int n) const
    {
        // Stays a null node when there are fewer than n matches. With n = 2 the first match raises
        // i to 1 and is passed over, the second is kept and ends the walk.
        pugi::xml_node found;
        int i = 0;
        for_each_content_until(node, [&](pugi::xml_node c) {
            if (!is(c, name)) return true;
            if (++i < n) return true;
            found = c;
            return false;
        });
        return found;
    }

    int count(pugi::xml_node node, const std::string& name) const
    {
        int i = 0;
        for_each_content(node, [&](pugi::xml_node c) {
            if (is(c, name)) ++i;
            return true;
        });
        return i;
    }

    void run_text(pugi::xml_node node, std::string& out) const;
    void cell_text(pugi::xml_node tc, std::string& out) const;
    void table_text(pugi::xml_node tbl, std::string& out) const;
};

// Collects the text below node in document order, with one control character for each thing that
// is not plain text. Elements it does not know are entered, so text in an unfamiliar wrapper is
// still found.
void DocumentData::run_text(pugi::xml_node node, std::string& out) const
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        const char* name = c.name();
        const auto named = [&](const std::string& n) { return std::strcmp(name, n.c_str()) == 0; };
        if (named(names->t) || named(names->delText)) {
            // Deleted text of tracked changes is read too, so a revised passage shows both its old
            // and its new wording.
            out += c.text().get();
        } else if (named(names->tab)) {
            // Tab stops in paragraph properties use the same element name; they add no characters
            // because the properties are not entered.
            out += '\t';
        } else if (named(names->br)) {
            const std::string type = c.attribute(names->type.c_str()).value();
            // A break without a type is a line break and gives a vertical tab.
            out += type == "page" ? '\f' : type == "column" ? '\x0e' : '\v';
        } else if (named(names->cr)) {
            out += '\v';
        } else if (named(names->noBreakHyphen)) {
            out += '\x1e';
        } else if (named(names->softHyphen)) {
            out += '\x1f';
        } else if (named(names->sym)) {
            bool ok = false;
            // The code is hexadecimal: "F0FC" becomes U+F0FC. A missing or malformed one leaves ok
            // false and adds nothing.
            const uint code = QString::fromUtf8(c.attribute(names->char_.c_str()).value()).toUInt(&ok, 16);
            if (ok && code) out += QString(QChar(char16_t(code))).toStdString();
        } else if (named(names->drawing) || named(names->pict) || named(names->object)) {
            // The element is not entered, so text inside a drawing, such as a text box, does not
            // appear.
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
        } else if (named(names->pPr) || named(names->rPr) || named(names->sdtPr) || named(names->sdtEndPr) ||
                   named(names->instrText) || named(names->delInstrText)) {
            // properties and field codes show no text
        } else {
            run_text(c, out);  // runs, hyperlinks, revisions, fields, content controls
        }
    }
}

// Paragraphs are separated by CR, and the cell closes with CR BEL: paragraphs "a" and "b" give "a"
// CR "b" CR BEL. A nested table is written in place by table_text(), which calls back here for its
// cells.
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

// Each row is its cells, every one with its own end mark, and then one more CR BEL. A row of "a"
// and "b" gives "a" CR BEL "b" CR BEL CR BEL.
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

// ---- Cell

QString Cell::text() const
{
    // The end mark is part of the result, so an empty cell gives CR BEL and not an empty string.
    std::string out;
    doc_->cell_text(pugi::xml_node(node_), out);
    return QString::fromStdString(out);
}

// Replaces the whole content by one paragraph that takes over the formatting of the first
// paragraph and its first run. The new paragraph is built while the old ones still stand, because
// the properties are copied from them; the old content is removed last.
void Cell::set_text(const QString& text)
{
    const Names& n = *doc_->names;
    pugi::xml_node tc(node_);
    pugi::xml_node first_p = doc_->nth(tc, n.p, 1);
    pugi::xml_node ppr = first_p ? first_p.child(n.pPr.c_str()) : pugi::xml_node();
    const auto is_run = [&](pugi::xml_node x) { return doc_->is(x, n.r); };
    pugi::xml_node run = first_p ? first_p.find_node(is_run) : pugi::xml_node();
    // When the first paragraph has no run, or there is no paragraph, the first run found anywhere
    // in the cell lends its formatting.
    if (!run) run = tc.find_node(is_run);
    pugi::xml_node rpr = run ? run.child(n.rPr.c_str()) : pugi::xml_node();

    pugi::xml_node np = tc.append_child(n.p.c_str());
    // The format wants properties as the first child, so they are copied before anything else is
    // added; the same holds for the run below.
    if (ppr) np.append_copy(ppr);
    pugi::xml_node nr = np.append_child(n.r.c_str());
    if (rpr) nr.append_copy(rpr);

    std::string piece;
    // Turns the characters gathered so far into one text element. It is called before each tab or
    // break so that these land between the right pieces.
    const auto flush = [&] {
        if (piece.empty()) return;
        pugi::xml_node t = nr.append_child(n.t.c_str());
        // Without this, Word may drop blanks at the start or end of the piece.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(piece.c_str());
        piece.clear();
    };
    // Makes CR LF a single line end, which would otherwise give two breaks.
    const QString normal = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Tabs and line ends become elements of their own within the one run: "a", tab, "b", LF, "c"
    // gives text, tab, text, break, text. Other control characters are left out, as XML 1.0 cannot
    // hold them.
    for (const QChar ch : normal) {
        if (ch == QLatin1Char('\t')) {
            flush();
            nr.append_child(n.tab.c_str());
        } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\v')) {
            flush();
            nr.append_child(n.br.c_str());
        } else if (ch.unicode() >= 0x20) {
            piece += QString(ch).toStdString();
        }
    }
    // Writes the last piece. For an empty text nothing is added, and the paragraph with its empty
    // run remains, since a cell must hold at least one paragraph.
    flush();

    // Everything but the cell's properties and the new paragraph goes.
    for (pugi::xml_node c = tc.first_child(); c;) {
        // Fetched before the removal, after which c can no longer be asked for its sibling.
        pugi::xml_node next = c.next_sibling();
        if (c != np && !doc_->is(c, n.tcPr)) tc.remove_child(c);
        c = next;
    }
    doc_->changed = true;
}

// ---- Table

int Table::rows() const
{
    return doc_->count(pugi::xml_node(node_), doc_->names->tr);
}

// Takes the number of grid columns when the table declares them. This can exceed the number of
// cells in a row, so it is no bound for the c of cell() where cells span columns.
int Table::columns() const
{
    const Names& n = *doc_->names;
    pugi::xml_node tbl(node_);
    const int grid = doc_->count(tbl.child(n.tblGrid.c_str()), n.gridCol);
    if (grid > 0) return grid;
    // A table without a grid: the widest row, spans counted.
    int widest = 0;
    doc_->for_each_content(tbl, [&](pugi::xml_node tr) {
        if (!doc_->is(tr, n.tr)) return true;
        int width = 0;
        doc_->for_each_content(tr, [&](pugi::xml_node tc) {
            if (!doc_->is(tc, n.tc)) return true;
            // Missing properties or a missing span give null nodes and so the default 1. Cells
            // with spans 2 and 1 make a width of 3.
            const int span = tc.child(n.tcPr.c_str()).child(n.gridSpan.c_str()).attribute(n.val.c_str()).as_int(1);
            // A span of zero or less counts as one column.
            width += span > 0 ? span : 1;
            return true;
        });
        widest = std::max(widest, width);
        return true;
    });
    return widest;
}

// r and c count from 1, and c counts the cell elements of the row, not grid columns: after a cell
// spanning two columns the next one is c = 2. Nothing is returned outside the table or for a cell
// that continues a vertical merge.
std::optional<Cell> Table::cell(int r, int c) const
{
    if (r < 1 || c < 1) return std::nullopt;
    const Names& n = *doc_->names;
    pugi::xml_node tr = doc_->nth(pugi::xml_node(node_), n.tr, r);
    if (!tr) return std::nullopt;
    pugi::xml_node tc = doc_->nth(tr, n.tc, c);
    if (!tc) return std::nullopt;
    pugi::xml_node vmerge = tc.child(n.tcPr.c_str()).child(n.vMerge.c_str());
    // A merge mark without a value means "continue"; the cell marked "restart" holds the content
    // of the merged area and is returned.
    if (vmerge && std::strcmp(vmerge.attribute(n.val.c_str()).as_string("continue"), "restart") != 0)
        return std::nullopt;
    return Cell(doc_, tc.internal_object());
}

// ---- Document

Document::Document() : d_(std::make_unique<DocumentData>()) {}
// Defaulted here, where DocumentData is a complete type. A move hands over the pointer while the
// DocumentData stays where it is, so tables and cells obtained before still point to it.
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

// Each step may end with the path and a reason. The Document is built first and filled step by
// step, so on an early return its destructor closes whatever was opened.
Result<Document> Document::open(const QString& path)
{
    const auto fail = [&](const QString& why) {
        return Result<Document>{std::nullopt, path + QStringLiteral(": ") + why};
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot be read (%1)").arg(file.errorString()));
    Document doc;
    DocumentData& d = *doc.d_;
    d.path = path;
    d.bytes = file.readAll();
    file.close();

    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 tells libzip not to free the data; it reads from d.bytes, which has to stay in place
    // as long as the archive.
    zip_source_t* src = zip_source_buffer_create(d.bytes.constData(), zip_uint64_t(d.bytes.size()), 0, &ze);
    if (src) d.zip = zip_open_from_source(src, ZIP_RDONLY, &ze);
    if (!d.zip) {
        const QString why = QStringLiteral("not a zip package (%1)").arg(zip_error_text(&ze));
        // An opened archive owns its source, but after a failed opening the source is still ours
        // to free.
        if (src) zip_source_free(src);
        zip_error_fini(&ze);
        return fail(why);
    }
    zip_error_fini(&ze);

    // The main document is the target of the package's officeDocument relationship.
    const zip_int64_t rels_index = zip_name_locate(d.zip, "_rels/.rels", 0);
    if (rels_index < 0) return fail(QStringLiteral("no main document (the package has no _rels/.rels)"));
    Result<QByteArray> rels = read_entry(d.zip, zip_uint64_t(rels_index));
    if (!rels) return fail(rels.error);
    pugi::xml_document rels_xml;
    if (!rels_xml.load_buffer(rels->constData(), size_t(rels->size())))
        return fail(QStringLiteral("no main document (_rels/.rels cannot be parsed)"));
    std::string target;
    // Matching just the end of the type accepts the Transitional and the Strict form of the
    // relationship alike.
    for (pugi::xml_node rel : rels_xml.document_element().children()) {
        if (rel.type() != pugi::node_element || !ends_with(rel.name(), "Relationship")) continue;
        if (ends_with(rel.attribute("Type").value(), "/officeDocument")) {
            target = rel.attribute("Target").value();
            break;
        }
    }
    // Entry names in the zip have no leading slash, so "/word/document.xml" and
    // "./word/document.xml" both become "word/document.xml".
    while (!target.empty() && (target.front() == '/' || target.rfind("./", 0) == 0))
        target.erase(0, target.front() == '/' ? 1 : 2);
    if (target.empty()) return fail(QStringLiteral("no main document (no officeDocument relationship)"));
    const zip_int64_t main_index = zip_name_locate(d.zip, target.c_str(), 0);
    if (main_index < 0)
        return fail(QStringLiteral("no main document (part %1 is missing)").arg(QString::fromStdString(target)));
    d.main_part = QString::fromStdString(target);

    // The main part is read into a buffer that the parser takes over and parses in place.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(d.zip, zip_uint64_t(main_index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fail(QStringLiteral("cannot read part %1: %2").arg(d.main_part, zip_strerror(d.zip)));
    // Allocated with pugixml's own function because pugixml will free it. At least one byte is
    // asked for, so that a null result means lack of memory even for an empty part.
    void* buffer = pugi::get_memory_allocation_function()(st.size ? size_t(st.size) : 1);
    if (!buffer) return fail(QStringLiteral("no memory for part %1").arg(d.main_part));
    zip_file_t* f = zip_fopen_index(d.zip, zip_uint64_t(main_index), 0);
    const zip_int64_t got = f ? (st.size ? zip_fread(f, buffer, st.size) : 0) : -1;
    const QString read_error = !f                            ? QString::fromUtf8(zip_strerror(d.zip))
                               : got != zip_int64_t(st.size) ? QString::fromUtf8(zip_file_strerror(f))
                                                             : QString();
    if (f) zip_fclose(f);
    if (!read_error.isEmpty()) {
        // The parser has not taken the buffer yet, so it is freed here.
        pugi::get_memory_deallocation_function()(buffer);
        return fail(QStringLiteral("cannot read part %1: %2").arg(d.main_part, read_error));
    }
    d.main_size = qsizetype(st.size);
    // From this call on the buffer belongs to d.xml, also when parsing fails, and the tree's names
    // and values point into it.
    const pugi::xml_parse_result parsed = d.xml.load_buffer_inplace_own(buffer, size_t(st.size), kParseFlags);
    if (!parsed)
        return fail(QStringLiteral("main document %1 cannot be parsed (%2 at offset %3)")
                        .arg(d.main_part, QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset));

    // The prefix bound to the WordprocessingML namespace on the root.
    pugi::xml_node root = d.xml.document_element();
    // No value means the namespace was not found; an empty string means it is the default one.
    // "xmlns:w" gives "w:", and the first matching declaration wins.
    std::optional<std::string> prefix;
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string name = a.name();
        if (std::strcmp(a.value(), kMainNs) != 0 && std::strcmp(a.value(), kStrictMainNs) != 0) continue;
        if (name == "xmlns")
            prefix = std::string();
        else if (name.rfind("xmlns:", 0) == 0)
            prefix = name.substr(6) + ':';
        if (prefix) break;
    }
    if (!prefix || std::strcmp(root.name(), (*prefix + "document").c_str()) != 0)
        return fail(QStringLiteral("no main document (%1 is not a WordprocessingML document)").arg(d.main_part));
    // Set before any walk over the tree, as the helpers of DocumentData look names up here. The
    // body is checked right after, so tables() can rely on it.
    d.names = std::make_unique<Names>(*prefix);
    if (!root.child(d.names->body.c_str())) return fail(QStringLiteral("no main document (the document has no body)"));
    return {std::move(doc), QString()};
}

QString Document::source_path() const
{
    return d_->path;
}

QString Document::main_part_name() const
{
    return d_->main_part;
}

// Lists the tables of the body in document order. A table nested in a cell is not listed; its text
// appears in that of the cell.
std::vector<Table> Document::tables() const
{
    std::vector<Table> result;
    pugi::xml_node body = d_->xml.document_element().child(d_->names->body.c_str());
    d_->for_each_content(body, [&](pugi::xml_node c) {
        if (d_->is(c, d_->names->tbl)) result.push_back(Table(d_.get(), c.internal_object()));
        return true;
    });
    return result;
}

std::vector<QString> Document::part_names() const
{
    std::vector<QString> names;
    const zip_int64_t n = zip_get_num_entries(d_->zip, 0);
    for (zip_int64_t i = 0; i < n; ++i) names.push_back(QString::fromUtf8(zip_get_name(d_->zip, zip_uint64_t(i), 0)));
    return names;
}

// Reads from the package as it was opened, so the main part comes without changes made by
// Cell::set_text().
Result<QByteArray> Document::part_bytes(const QString& name) const
{
    const zip_int64_t i = zip_name_locate(d_->zip, name.toUtf8().constData(), 0);
    if (i < 0) return {std::nullopt, QStringLiteral("no part %1").arg(name)};
    return read_entry(d_->zip, zip_uint64_t(i));
}

namespace {

// Equal absolute paths settle it at once. Otherwise device and inode are compared, which also
// finds the same file behind a symbolic or hard link; if either path does not exist, the files
// count as different.
bool same_file(const QString& a, const QString& b)
{
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath()) return true;
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Writes a package at path: the changed main part from text, every other
// entry copied from the source without being unpacked. libzip writes it into
// a temporary file beside path and renames that into place when complete.
Status write_package(zip_t* source, const QString& main_part, const std::string* main_text, const QString& path)
{
    int code = 0;
    // A file already at path is not read, and its entries do not carry over.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = zip_error_text(&ze);
        zip_error_fini(&ze);
        return Status::failed(QStringLiteral("cannot be written (%1)").arg(why));
    }

    const QByteArray main_name = main_part.toUtf8();
    const zip_int64_t n = zip_get_num_entries(source, 0);
    QString error;
    for (zip_int64_t i = 0; i < n; ++i) {
        // Names are fetched and added as raw bytes, so they come out just as they were, and the
        // loop keeps the entries in their order.
        const char* name = zip_get_name(source, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name) {
            error = QStringLiteral("cannot read the name of part %1").arg(i);
            break;
        }
        const bool is_main = main_text && main_name == name;
        // Neither kind of source copies its data here. libzip reads it in zip_close(), so
        // main_text and the source archive must last until then.
        zip_source_t* part = is_main ? zip_source_buffer(za, main_text->data(), main_text->size(), 0)
                                     : zip_source_zip(za, source, zip_uint64_t(i), 0, 0, -1);
        if (!part) {
            error = QStringLiteral("cannot copy part %1: %2").arg(QString::fromUtf8(name), zip_strerror(za));
            break;
        }
        const zip_int64_t added = zip_file_add(za, name, part, ZIP_FL_ENC_RAW);
        if (added < 0) {
            // zip_file_add() takes over the source only when it succeeds.
            zip_source_free(part);
            error = QStringLiteral("cannot add part %1: %2").arg(QString::fromUtf8(name), zip_strerror(za));
            break;
        }
        if (is_main) zip_set_file_compression(za, zip_uint64_t(added), ZIP_CM_DEFLATE, 0);
    }
    // This call does the actual writing. When it fails the archive stays open, so the message can
    // still be read from it before it is discarded.
    if (error.isEmpty() && zip_close(za) == 0) return {};
    if (error.isEmpty()) error = QStringLiteral("cannot be written (%1)").arg(zip_strerror(za));
    zip_discard(za);
    return Status::failed(error);
}

// pugixml delivers its output in pieces, which are joined here.
struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

Status Document::save_as(const QString& path) const
{
    if (path.isEmpty()) return Status::failed(QStringLiteral("no file name to save under"));
    // Checked before anything is opened for writing.
    if (same_file(path, d_->path))
        return Status::failed(QStringLiteral("%1: refusing to write over the document's own file").arg(path));

    StringWriter main;
    if (d_->changed) {
        // Room for the size as read plus a quarter, 1250 bytes for 1000, so that the string seldom
        // has to grow; longer output still fits.
        main.text.reserve(size_t(d_->main_size) + size_t(d_->main_size) / 4);
        // Raw format adds no indentation or line breaks, which would put new blank text between
        // the elements.
        d_->xml.save(main, "", pugi::format_raw, pugi::encoding_utf8);
    }
    // A null text makes write_package() copy the main part like any other entry.
    const Status written = write_package(d_->zip, d_->main_part, d_->changed ? &main.text : nullptr, path);
    if (!written) return Status::failed(path + QStringLiteral(": ") + written.error);
    return {};
}

}  // namespace word
