#include "platform/word/word.h"

#include "platform/package/compound_directory.h"
#include "platform/package/package.h"
#include "platform/sheets/sheet_grid.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <string>

namespace word {

namespace {

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kStrictMainNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

QString zip_error_text(zip_error_t* e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

bool ends_with(const char* s, const char* tail)
{
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// What an exception that stopped reading or writing says.
QString out_of_memory(const std::exception& e)
{
    return dynamic_cast<const std::bad_alloc*>(&e) ? QStringLiteral("内存不足") : QString::fromUtf8(e.what());
}

// A text with the cause a library gave, in brackets when there is one.
QString with_cause(const QString& what, const QString& cause)
{
    return cause.isEmpty() ? what : what + QStringLiteral("（") + cause + QStringLiteral("）");
}

// A part of the package as the errors name it.
QString part_text(const QString& name)
{
    return QStringLiteral("部件“") + name + QStringLiteral("”");
}
QString part_text(const std::string& name)
{
    return part_text(QString::fromStdString(name));
}

// The error of a file: 文件“name”：what.
QString file_error(const QString& path, const QString& what)
{
    return sheet_grid::error_text(path, QString(), QString(), what);
}

// The most grid columns a cell is taken to span, and the widest a cell or
// grid column is taken to be (in twips): far past Word's 63 columns and its
// widest page, so that sums of them stay within their numbers.
constexpr int kMaxSpan = 1000;
constexpr long kMaxTwips = 1000000;

// How deep the elements of a main document may nest: far deeper than any
// real document (a table in a table in a text box stays under a hundred
// levels), and shallow enough that what walks the tree, here and in the XML
// library, never runs out of stack.
constexpr int kMaxNesting = 1000;

// The depth of the deepest node below the document, counted without
// recursion; stops once it passes kMaxNesting.
int deepest_nesting(pugi::xml_document& xml)
{
    struct Walker : pugi::xml_tree_walker {
        int deepest = 0;
        bool for_each(pugi::xml_node&) override
        {
            deepest = std::max(deepest, depth() + 1);
            return deepest <= kMaxNesting;
        }
    } walker;
    xml.traverse(walker);
    return walker.deepest;
}

}  // namespace

// The element names of the main document, with the prefix the document binds
// to the WordprocessingML namespace.
struct Names {
    std::string prefix, body, sectPr, tbl, tblGrid, gridCol, tr, trPr, trHeight, gridBefore, tc, tcPr, tcW, vMerge,
        gridSpan, shd, val, w, color, fill, jc, spacing, before, beforeLines, beforeAutospacing, p, pPr, r, rPr, t,
        delText, tab, br, cr, type, noBreakHyphen, softHyphen, sym, char_, drawing, pict, object, footnoteReference,
        endnoteReference, sdt, sdtContent, sdtPr, sdtEndPr, customXml, instrText, delInstrText;
    // The children of w:tcPr and of w:pPr in the order the schema gives them.
    std::vector<std::string> tcPr_order, pPr_order;

    explicit Names(const std::string& w_prefix) : prefix(w_prefix)
    {
        const auto n = [&](const char* local) { return w_prefix + local; };
        body = n("body"), sectPr = n("sectPr"), tbl = n("tbl"), tblGrid = n("tblGrid"), gridCol = n("gridCol");
        tr = n("tr"), trPr = n("trPr"), trHeight = n("trHeight"), gridBefore = n("gridBefore"), tc = n("tc");
        tcPr = n("tcPr"), tcW = n("tcW"), vMerge = n("vMerge"), gridSpan = n("gridSpan"), shd = n("shd");
        val = n("val"), w = n("w"), color = n("color"), fill = n("fill"), jc = n("jc"), spacing = n("spacing");
        before = n("before"), beforeLines = n("beforeLines"), beforeAutospacing = n("beforeAutospacing");
        p = n("p"), pPr = n("pPr"), r = n("r"), rPr = n("rPr"), t = n("t"), delText = n("delText"), tab = n("tab");
        br = n("br"), cr = n("cr"), type = n("type"), noBreakHyphen = n("noBreakHyphen");
        softHyphen = n("softHyphen"), sym = n("sym"), char_ = n("char"), drawing = n("drawing"), pict = n("pict");
        object = n("object"), footnoteReference = n("footnoteReference"), endnoteReference = n("endnoteReference");
        sdt = n("sdt"), sdtContent = n("sdtContent"), sdtPr = n("sdtPr"), sdtEndPr = n("sdtEndPr");
        customXml = n("customXml"), instrText = n("instrText"), delInstrText = n("delInstrText");
        for (const char* local :
             {"cnfStyle", "tcW", "gridSpan", "hMerge", "vMerge", "tcBorders", "shd", "noWrap", "tcMar", "textDirection",
              "tcFitText", "vAlign", "hideMark", "headers", "cellIns", "cellDel", "cellMerge", "tcPrChange"})
            tcPr_order.push_back(n(local));
        for (const char* local : {"pStyle",
                                  "keepNext",
                                  "keepLines",
                                  "pageBreakBefore",
                                  "framePr",
                                  "widowControl",
                                  "numPr",
                                  "suppressLineNumbers",
                                  "pBdr",
                                  "shd",
                                  "tabs",
                                  "suppressAutoHyphens",
                                  "kinsoku",
                                  "wordWrap",
                                  "overflowPunct",
                                  "topLinePunct",
                                  "autoSpaceDE",
                                  "autoSpaceDN",
                                  "bidi",
                                  "adjustRightInd",
                                  "snapToGrid",
                                  "spacing",
                                  "ind",
                                  "contextualSpacing",
                                  "mirrorIndents",
                                  "suppressOverlap",
                                  "jc",
                                  "textDirection",
                                  "textAlignment",
                                  "textboxTightWrap",
                                  "outlineLvl",
                                  "divId",
                                  "cnfStyle",
                                  "rPr",
                                  "sectPr",
                                  "pPrChange"})
            pPr_order.push_back(n(local));
    }
};

// The namespaces a picture is written with, transitional or strict as the
// main document is.
struct DrawingNamespaces {
    const char *wp, *a, *pic, *r, *image_relationship;
};
constexpr DrawingNamespaces kTransitionalDrawing{
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "http://schemas.openxmlformats.org/drawingml/2006/main", "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"};
constexpr DrawingNamespaces kStrictDrawing{
    "http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", "http://purl.oclc.org/ooxml/drawingml/main",
    "http://purl.oclc.org/ooxml/drawingml/picture", "http://purl.oclc.org/ooxml/officeDocument/relationships",
    "http://purl.oclc.org/ooxml/officeDocument/relationships/image"};
constexpr const char* kContentTypesPart = "[Content_Types].xml";

// A package part other than the main document that pictures change: parsed
// on first use, written on saving only once changed.
struct XmlPart {
    std::string name;
    pugi::xml_document xml;
    bool loaded = false;
    bool changed = false;
};

struct DocumentData {
    QString path;
    std::unique_ptr<package::Reader> package;
    QString main_part;
    QByteArray main_bytes;    // the main part as read; the document below is parsed in place in it
    qsizetype main_size = 0;  // bytes of the main part as read
    pugi::xml_document xml;
    std::unique_ptr<Names> names;
    bool changed = false;
    bool strict = false;  // the main document uses the strict namespaces

    // What pictures add: the main part's relationships, the content types,
    // the media parts in the order they were added, and the relationship of
    // each placed file (by its canonical path).
    XmlPart rels, types;
    std::vector<std::pair<std::string, QByteArray>> media;
    std::map<QString, std::string> picture_rels;
    // The next w:docPr id to hand out: above every id of the main document.
    // The highest is looked up once, before the document grows (at the first
    // page copy or picture); from then on every new drawing takes its id here.
    bool docpr_ids_known = false;
    unsigned next_docpr_id = 1;
    // A table found to hold no drawing when it was last copied, as long as no
    // cell has changed since (content_edits counts the changes that add a
    // drawing or free nodes): its further copies need no renumbering.
    pugi::xml_node_struct* drawing_free_table = nullptr;
    unsigned drawing_free_at = 0;
    unsigned content_edits = 0;

    // What a page copy must not repeat: bookmark ids and names, paragraph
    // ids (w14:paraId, w14:textId) and notes. Looked up once, at the first
    // copy, over the main document and its notes parts; every copy then takes
    // new ones here.
    bool copy_ids_known = false;
    long long next_annotation_id = 0;  // above every w:id of the main document
    std::set<QString> bookmark_names;  // case-folded, as Word compares them
    std::set<quint32> paragraph_ids;
    quint32 next_paragraph_id = 1;
    // The footnotes and endnotes parts, where the document has them: a copied
    // note reference points at a copy of its note, added to its part.
    struct Notes {
        XmlPart part;
        std::string prefix;  // the prefix of the part's WordprocessingML elements
        long long next_id = 1;
        bool usable = false;
    } footnotes, endnotes;

    bool is(pugi::xml_node n, const std::string& name) const { return std::strcmp(n.name(), name.c_str()) == 0; }

    // The content of node: its element children, looking through the
    // content controls (w:sdt, their w:sdtContent) and custom XML that may
    // wrap body, row and cell content. The walk goes down into a wrapper and
    // climbs back out of it along the parents, so its depth costs no stack.
    // The first content element from c on, c a child of parent, which is node
    // or a wrapper inside it; null after the last.
    pugi::xml_node content_from(pugi::xml_node node, pugi::xml_node parent, pugi::xml_node c) const
    {
        for (;;) {
            if (!c) {
                if (!parent || parent == node) return {};
                // Out of the wrapper: on after the w:sdt or the w:customXml.
                const pugi::xml_node wrapper = is(parent, names->sdtContent) ? parent.parent() : parent;
                parent = wrapper.parent();
                c = wrapper.next_sibling();
            } else if (c.type() != pugi::node_element) {
                c = c.next_sibling();
            } else if (is(c, names->sdt)) {
                const pugi::xml_node content = c.child(names->sdtContent.c_str());
                if (content) {
                    parent = content;
                    c = content.first_child();
                } else {
                    c = c.next_sibling();
                }
            } else if (is(c, names->customXml)) {
                parent = c;
                c = c.first_child();
            } else {
                return c;
            }
        }
    }
    pugi::xml_node first_content(pugi::xml_node node) const { return content_from(node, node, node.first_child()); }
    pugi::xml_node next_content(pugi::xml_node node, pugi::xml_node c) const
    {
        return content_from(node, c.parent(), c.next_sibling());
    }

    // Calls fn for each content element of node while fn returns true; false
    // when fn stopped the walk.
    template <class F>
    bool for_each_content_until(pugi::xml_node node, F&& fn) const
    {
        for (pugi::xml_node c = first_content(node); c; c = next_content(node, c))
            if (!fn(c)) return false;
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

    // The nearest ancestor of node named name.
    pugi::xml_node enclosing(pugi::xml_node node, const std::string& name) const
    {
        for (pugi::xml_node a = node.parent(); a; a = a.parent())
            if (is(a, name)) return a;
        return {};
    }
    // The properties element (w:pPr, w:tcPr) of a paragraph or cell, made its
    // first child when it has none.
    pugi::xml_node properties(pugi::xml_node owner, const std::string& name) const
    {
        pugi::xml_node pr = owner.child(name.c_str());
        return pr ? pr : owner.prepend_child(name.c_str());
    }
    pugi::xml_node ordered_child(pugi::xml_node parent, const std::string& name,
                                 const std::vector<std::string>& order) const;

    // The grid columns a cell spans, 1 to kMaxSpan.
    int span(pugi::xml_node tc) const
    {
        const int span =
            tc.child(names->tcPr.c_str()).child(names->gridSpan.c_str()).attribute(names->val.c_str()).as_int(1);
        return span > 0 ? std::min(span, kMaxSpan) : 1;
    }
    bool in_vertical_merge(pugi::xml_node tc) const
    {
        return bool(tc.child(names->tcPr.c_str()).child(names->vMerge.c_str()));
    }
    long width_twips(pugi::xml_node tc) const;

    // A paragraph that shows nothing and ends no section.
    bool is_empty_paragraph(pugi::xml_node p) const
    {
        if (!is(p, names->p) || p.child(names->pPr.c_str()).child(names->sectPr.c_str())) return false;
        std::string text;
        run_text(p, text);
        return text.empty();
    }

    // A new last paragraph of the cell with the properties of its first one;
    // then everything of the cell but its properties and that paragraph goes.
    pugi::xml_node fresh_paragraph(pugi::xml_node tc) const
    {
        pugi::xml_node first_p = nth(tc, names->p, 1);
        pugi::xml_node ppr = first_p ? first_p.child(names->pPr.c_str()) : pugi::xml_node();
        pugi::xml_node np = tc.append_child(names->p.c_str());
        if (ppr) np.append_copy(ppr);
        return np;
    }
    void keep_only(pugi::xml_node tc, pugi::xml_node np) const
    {
        for (pugi::xml_node c = tc.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (c != np && !is(c, names->tcPr)) tc.remove_child(c);
            c = next;
        }
    }

    void learn_docpr_ids();
    unsigned take_docpr_id();
    void learn_copy_ids();
    void load_notes(Notes& notes, pugi::xml_node relationships, const char* type_tail, const char* element);
    void renumber_copy(pugi::xml_node copy);
    std::string take_paragraph_id();
    QString take_bookmark_name(const QString& name);
    bool copy_note(Notes& notes, pugi::xml_attribute reference_id, const char* element);
    Status load_part(XmlPart& part, const std::string& name, const char* empty_text);
    Result<std::string> picture_relationship(const QString& file);
};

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

namespace {

// Whether an element's name, without its prefix, is local.
bool local_name_is(const char* name, const char* local)
{
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
}

bool is_docpr(pugi::xml_node n)
{
    return local_name_is(n.name(), "docPr");
}

// Calls fn for each element below node (not node itself) in document order,
// walking the tree without recursion, while fn returns true.
template <class F>
void walk_below(pugi::xml_node node, F&& fn)
{
    pugi::xml_node n = node.first_child();
    while (n) {
        if (n.type() == pugi::node_element && !fn(n)) return;
        if (pugi::xml_node child = n.first_child()) {
            n = child;
            continue;
        }
        while (n != node && !n.next_sibling()) n = n.parent();
        if (n == node) return;
        n = n.next_sibling();
    }
}

// Calls fn for every w:docPr element below node, in document order.
template <class F>
void for_each_docpr(pugi::xml_node node, F&& fn)
{
    walk_below(node, [&](pugi::xml_node n) {
        if (is_docpr(n)) fn(n);
        return true;
    });
}

}  // namespace

void DocumentData::learn_docpr_ids()
{
    if (docpr_ids_known) return;
    unsigned highest = 0;
    for_each_docpr(xml, [&](pugi::xml_node d) { highest = std::max(highest, d.attribute("id").as_uint(0)); });
    next_docpr_id = highest + 1;
    docpr_ids_known = true;
}

// A w:docPr id that no drawing of the main document uses.
unsigned DocumentData::take_docpr_id()
{
    learn_docpr_ids();
    return next_docpr_id++;
}

// Parses a part of the package into part on first use; a missing part starts
// as empty_text (written once something is added to it), or fails when there
// is none.
Status DocumentData::load_part(XmlPart& part, const std::string& name, const char* empty_text)
{
    if (part.loaded) return {};
    const std::optional<qint64> i = package->find(name);
    pugi::xml_parse_result parsed;
    if (i) {
        const package::Part bytes = package->read(*i);
        if (!bytes) return Status::failed(bytes.error);
        parsed = part.xml.load_buffer(bytes.bytes.constData(), size_t(bytes.bytes.size()), kParseFlags);
    } else if (empty_text) {
        parsed = part.xml.load_string(empty_text, kParseFlags);
    } else {
        return Status::failed(QStringLiteral("缺少") + part_text(name));
    }
    if (!parsed || !part.xml.document_element())
        return Status::failed(
            with_cause(part_text(name) + QStringLiteral("不是有效的XML"), QString::fromUtf8(parsed.description())));
    part.name = name;
    part.loaded = true;
    return {};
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

namespace {

constexpr const char* kEmptyRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";

// A picture file as QImageReader reads it, the format decided by its content.
struct Picture {
    QImage image;
    QByteArray format;  // lower case: "png", "jpeg", …
};

Result<Picture> read_picture(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // The format is asked first: once the image is read, the reader gives none.
    QByteArray format = reader.format().toLower();
    Picture picture{reader.read(), std::move(format)};
    if (picture.image.isNull())
        return {std::nullopt, file_error(path, with_cause(QStringLiteral("不是可用的图片"), reader.errorString()))};
    return {std::move(picture), QString()};
}

// Pixels over the resolution the file records. A decoder that finds none
// leaves QImage's own default, which is therefore read as "none". Formats
// that store dots per metre give 3780 for 96 dpi: the resolution is taken in
// whole dots per inch, as Word shows it.
QSizeF points_of(const QImage& image)
{
    const QImage plain(1, 1, QImage::Format_RGB32);
    const auto dpi = [](int dots_per_metre, int default_dots) {
        if (dots_per_metre <= 0 || dots_per_metre == default_dots) return 96.0;
        const double exact = dots_per_metre * 0.0254;
        return exact >= 1 ? std::round(exact) : exact;
    };
    return QSizeF(image.width() * 72.0 / dpi(image.dotsPerMeterX(), plain.dotsPerMeterX()),
                  image.height() * 72.0 / dpi(image.dotsPerMeterY(), plain.dotsPerMeterY()));
}

// The folder of a part name, with its "/" ("" at the package root).
std::string folder_of(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Adds a Default content type for an extension the package has none for.
void ensure_default_type(XmlPart& types, const std::string& extension, const char* content_type)
{
    pugi::xml_node root = types.xml.document_element();
    const std::string root_name = root.name();
    const std::string prefix = root_name.substr(0, root_name.size() - std::strlen("Types"));
    pugi::xml_node first_override;
    for (pugi::xml_node c : root.children()) {
        if (c.type() != pugi::node_element) continue;
        if (c.name() == prefix + "Default" &&
            QString::fromUtf8(c.attribute("Extension").value())
                    .compare(QString::fromStdString(extension), Qt::CaseInsensitive) == 0)
            return;
        if (!first_override && c.name() == prefix + "Override") first_override = c;
    }
    const std::string name = prefix + "Default";
    pugi::xml_node def =
        first_override ? root.insert_child_before(name.c_str(), first_override) : root.append_child(name.c_str());
    def.append_attribute("Extension") = extension.c_str();
    def.append_attribute("ContentType") = content_type;
    types.changed = true;
}

}  // namespace

// The relationship id under which the main part refers to the picture file,
// adding its media part, the relationship and the content type on its first
// placement.
Result<std::string> DocumentData::picture_relationship(const QString& file)
{
    const QString key = QFileInfo(file).canonicalFilePath();
    if (const auto found = picture_rels.find(key); !key.isEmpty() && found != picture_rels.end())
        return {found->second, QString()};
    const auto fail = [](const QString& why) { return Result<std::string>{std::nullopt, why}; };

    Result<Picture> picture = read_picture(file);
    if (!picture) return fail(picture.error);
    QByteArray bytes;
    std::string extension;
    const QByteArray& format = picture->format;
    if (format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp") {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return fail(file_error(file, with_cause(QStringLiteral("无法读取"), in.errorString())));
        bytes = in.readAll();
        extension = format == "jpg" ? "jpeg" : format.toStdString();
    } else {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(picture->image))
            return fail(file_error(file, with_cause(QStringLiteral("图片无法转换"), writer.errorString())));
        extension = "png";
    }

    // The content types first: a package without them takes no picture, and
    // nothing has been touched yet.
    if (Status s = load_part(types, kContentTypesPart, nullptr); !s) return fail(s.error);
    const std::string main = main_part.toStdString();
    const std::string folder = folder_of(main);
    const std::string rels_name = folder + "_rels/" + main.substr(folder.size()) + ".rels";
    const bool had_rels = package->find(rels_name).has_value();
    if (Status s = load_part(rels, rels_name, kEmptyRelationships); !s) return fail(s.error);

    const auto part_taken = [&](const std::string& name) {
        if (package->find(name, true)) return true;
        for (const auto& [added, data] : media)
            if (QString::fromStdString(added).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    std::string target, part;
    for (int i = 1;; ++i) {
        target = "media/image" + std::to_string(i) + "." + extension;
        part = folder + target;
        if (!part_taken(part)) break;
    }
    pugi::xml_node root = rels.xml.document_element();
    const std::string root_name = root.name();
    const std::string rel_name = root_name.substr(0, root_name.size() - std::strlen("Relationships")) + "Relationship";
    std::string id;
    for (int i = 1; id.empty(); ++i) {
        id = "rId" + std::to_string(i);
        for (pugi::xml_node rel : root.children())
            if (id == rel.attribute("Id").value()) {
                id.clear();
                break;
            }
    }

    pugi::xml_node rel = root.append_child(rel_name.c_str());
    rel.append_attribute("Id") = id.c_str();
    rel.append_attribute("Type") = (strict ? kStrictDrawing : kTransitionalDrawing).image_relationship;
    rel.append_attribute("Target") = target.c_str();
    rels.changed = true;
    if (!had_rels) ensure_default_type(types, "rels", "application/vnd.openxmlformats-package.relationships+xml");
    ensure_default_type(types, extension, ("image/" + extension).c_str());
    media.emplace_back(part, std::move(bytes));
    picture_rels[key] = id;
    return {id, QString()};
}

namespace {

constexpr quint32 kParagraphIdLimit = 0x80000000u;  // paragraph ids lie below it
constexpr int kBookmarkNameLength = 40;             // the longest name Word keeps

bool is_paragraph_id(const char* attribute)
{
    return local_name_is(attribute, "paraId") || local_name_is(attribute, "textId");
}

// The paragraph ids of the elements below root (root included).
void collect_paragraph_ids(pugi::xml_node root, std::set<quint32>& ids)
{
    const auto note = [&](pugi::xml_node e) {
        for (pugi::xml_attribute a : e.attributes())
            if (is_paragraph_id(a.name())) {
                bool ok = false;
                const quint32 id = QString::fromUtf8(a.value()).toUInt(&ok, 16);
                if (ok) ids.insert(id);
            }
        return true;
    };
    if (root.type() == pugi::node_element) note(root);
    walk_below(root, note);
}

// The prefix of an element's name, with its ":" ("" when it has none).
std::string prefix_of(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(name, size_t(colon - name + 1)) : std::string();
}

}  // namespace

// The notes part that the main part's relationships name by the type ending
// in type_tail, with the highest id of its notes.
void DocumentData::load_notes(Notes& notes, pugi::xml_node relationships, const char* type_tail, const char* element)
{
    std::string target;
    for (pugi::xml_node rel : relationships.children())
        if (ends_with(rel.attribute("Type").value(), type_tail)) {
            target = rel.attribute("Target").value();
            break;
        }
    if (target.empty() || target.find("..") != std::string::npos ||
        QString::fromStdString(target).contains(QLatin1Char(':')))
        return;
    const std::string name = target[0] == '/' ? target.substr(1) : folder_of(main_part.toStdString()) + target;
    if (!load_part(notes.part, name, nullptr)) return;
    const pugi::xml_node root = notes.part.xml.document_element();
    notes.prefix = prefix_of(root.name());
    const std::string note = notes.prefix + element, id = notes.prefix + "id";
    long long highest = 0;
    for (pugi::xml_node c : root.children())
        if (c.name() == note) highest = std::max(highest, c.attribute(id.c_str()).as_llong(0));
    notes.next_id = highest + 1;
    collect_paragraph_ids(root, paragraph_ids);
    notes.usable = true;
}

void DocumentData::learn_copy_ids()
{
    if (copy_ids_known) return;
    copy_ids_known = true;
    const std::string id = names->prefix + "id", name = names->prefix + "name";
    const std::string start = names->prefix + "bookmarkStart";
    long long highest = 0;
    walk_below(xml, [&](pugi::xml_node e) {
        if (pugi::xml_attribute a = e.attribute(id.c_str())) highest = std::max(highest, a.as_llong(0));
        if (e.name() == start)
            bookmark_names.insert(QString::fromUtf8(e.attribute(name.c_str()).value()).toCaseFolded());
        return true;
    });
    next_annotation_id = highest + 1;
    collect_paragraph_ids(xml.document_element(), paragraph_ids);
    next_paragraph_id = paragraph_ids.empty() ? 1 : *paragraph_ids.rbegin() + 1;

    const std::string main = main_part.toStdString();
    const std::string folder = folder_of(main);
    if (!load_part(rels, folder + "_rels/" + main.substr(folder.size()) + ".rels", kEmptyRelationships)) return;
    const pugi::xml_node relationships = rels.xml.document_element();
    load_notes(footnotes, relationships, "/footnotes", "footnote");
    load_notes(endnotes, relationships, "/endnotes", "endnote");
}

// A paragraph id that the document does not hold, as eight hex digits.
std::string DocumentData::take_paragraph_id()
{
    for (quint32 tried = 0; tried < kParagraphIdLimit; ++tried) {
        if (next_paragraph_id == 0 || next_paragraph_id >= kParagraphIdLimit) next_paragraph_id = 1;
        const quint32 id = next_paragraph_id++;
        if (paragraph_ids.insert(id).second)
            return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper().toStdString();
    }
    return std::string();
}

// The name with the first suffix "_2", "_3", … that no bookmark has, cut to
// the length Word keeps.
QString DocumentData::take_bookmark_name(const QString& name)
{
    for (int k = 2;; ++k) {
        const QString suffix = QLatin1Char('_') + QString::number(k);
        const QString candidate = name.left(std::max<qsizetype>(0, kBookmarkNameLength - suffix.size())) + suffix;
        if (bookmark_names.insert(candidate.toCaseFolded()).second) return candidate;
    }
}

// A copy of the note reference_id names, added to its part; the reference
// then names the copy. False, changing nothing, when there is no such note.
bool DocumentData::copy_note(Notes& notes, pugi::xml_attribute reference_id, const char* element)
{
    if (!notes.usable) return false;
    pugi::xml_node root = notes.part.xml.document_element();
    const std::string note = notes.prefix + element, id = notes.prefix + "id";
    pugi::xml_node source;
    for (pugi::xml_node c : root.children())
        if (c.name() == note && std::strcmp(c.attribute(id.c_str()).value(), reference_id.value()) == 0) {
            source = c;
            break;
        }
    if (!source) return false;
    pugi::xml_node copy = root.append_copy(source);
    const std::string new_id = std::to_string(notes.next_id++);
    copy.attribute(id.c_str()).set_value(new_id.c_str());
    reference_id.set_value(new_id.c_str());
    const auto renumber = [&](pugi::xml_node e) {
        for (pugi::xml_attribute a : e.attributes())
            if (is_paragraph_id(a.name())) a.set_value(take_paragraph_id().c_str());
        return true;
    };
    walk_below(copy, renumber);
    notes.part.changed = true;
    return true;
}

// Gives a page copy ids of its own: its bookmarks new ids and names (a
// bookmark only half inside the copy is left out of it), its paragraphs new
// paragraph ids, and each note reference a copy of its note.
void DocumentData::renumber_copy(pugi::xml_node copy)
{
    learn_copy_ids();
    const std::string id = names->prefix + "id", name = names->prefix + "name";
    const std::string start = names->prefix + "bookmarkStart", end = names->prefix + "bookmarkEnd";
    const std::string footnote = names->prefix + "footnoteReference", endnote = names->prefix + "endnoteReference";
    std::vector<pugi::xml_node> starts, ends;
    const auto visit = [&](pugi::xml_node e) {
        for (pugi::xml_attribute a : e.attributes())
            if (is_paragraph_id(a.name())) a.set_value(take_paragraph_id().c_str());
        if (e.name() == start)
            starts.push_back(e);
        else if (e.name() == end)
            ends.push_back(e);
        else if (e.name() == footnote)
            copy_note(footnotes, e.attribute(id.c_str()), "footnote");
        else if (e.name() == endnote)
            copy_note(endnotes, e.attribute(id.c_str()), "endnote");
        return true;
    };
    visit(copy);
    walk_below(copy, visit);
    if (starts.empty() && ends.empty()) return;

    std::map<std::string, int> seen;  // old id → 1 start, 2 end, 3 both
    for (const pugi::xml_node& b : starts) seen[b.attribute(id.c_str()).value()] |= 1;
    for (const pugi::xml_node& b : ends) seen[b.attribute(id.c_str()).value()] |= 2;
    std::map<std::string, std::string> new_ids;
    for (pugi::xml_node b : starts) {
        const std::string old = b.attribute(id.c_str()).value();
        if (seen[old] != 3 || new_ids.count(old)) {
            b.parent().remove_child(b);
            continue;
        }
        const std::string fresh = std::to_string(next_annotation_id++);
        new_ids[old] = fresh;
        b.attribute(id.c_str()).set_value(fresh.c_str());
        if (pugi::xml_attribute n = b.attribute(name.c_str()))
            n.set_value(take_bookmark_name(QString::fromUtf8(n.value())).toUtf8().constData());
    }
    for (pugi::xml_node b : ends) {
        const auto found = new_ids.find(b.attribute(id.c_str()).value());
        if (found == new_ids.end())
            b.parent().remove_child(b);
        else
            b.attribute(id.c_str()).set_value(found->second.c_str());
    }
}

namespace {

// Whether a compound file holds a package encrypted with a password: its
// EncryptedPackage stream and the EncryptionInfo that tells how to decrypt it.
bool is_encrypted_package(const QString& path)
{
    const std::optional<std::vector<QString>> names = compound_directory::entry_names(path);
    return names && compound_directory::holds(*names, QStringLiteral("EncryptionInfo")) &&
           compound_directory::holds(*names, QStringLiteral("EncryptedPackage"));
}

}  // namespace

bool is_word97_file(const QString& path)
{
    return compound_directory::is_compound_file(path) && !is_encrypted_package(path);
}

std::optional<QSizeF> picture_size(const QString& path)
{
    const Result<Picture> picture = read_picture(path);
    if (!picture) return std::nullopt;
    return points_of(picture->image);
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
    // The first run of the first paragraph, else of the cell.
    pugi::xml_node run;
    const auto find_run = [&](pugi::xml_node x) {
        if (!doc_->is(x, n.r)) return true;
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
        else if (const pugi::xml_node mark = ppr.child(n.rPr.c_str()))
            as_run_properties(nr.append_copy(mark));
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
    doc_->keep_only(tc, np);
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

Status Cell::set_picture(const QString& file, double width, double height)
{
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0)
        return Status::failed(file_error(file, QStringLiteral("图片不能放成%1×%2磅").arg(width).arg(height)));
    const Result<std::string> id = doc_->picture_relationship(file);
    if (!id) return Status::failed(id.error);

    // The drawing namespaces under the prefixes the document binds them to,
    // else declared on the drawing under prefixes that hide none in use.
    const DrawingNamespaces& ns = doc_->strict ? kStrictDrawing : kTransitionalDrawing;
    const pugi::xml_node root = doc_->xml.document_element();
    std::string declarations;
    const auto prefix = [&](const char* uri, std::string wanted) -> std::string {
        for (pugi::xml_attribute a : root.attributes())
            if (std::strncmp(a.name(), "xmlns:", 6) == 0 && std::strcmp(a.value(), uri) == 0) return a.name() + 6;
        while (wanted + ':' == doc_->names->prefix) wanted += '1';
        declarations += " xmlns:" + wanted + "=\"" + uri + '"';
        return wanted;
    };
    const std::string wp = prefix(ns.wp, "wp"), a = prefix(ns.a, "a"), pic = prefix(ns.pic, "pic"),
                      r = prefix(ns.r, "r");

    const std::string docpr = std::to_string(doc_->take_docpr_id());
    const std::string cx = std::to_string(std::llround(width * 12700)),
                      cy = std::to_string(std::llround(height * 12700));
    const std::string extent = " cx=\"" + cx + "\" cy=\"" + cy + "\"/>";
    const std::string name = "Picture " + docpr;
    const std::string inline_xml =
        "<" + wp + ":inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><" + wp + ":extent" + extent + "<" + wp +
        ":effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><" + wp + ":docPr id=\"" + docpr + "\" name=\"" + name +
        "\"/><" + wp + ":cNvGraphicFramePr><" + a + ":graphicFrameLocks noChangeAspect=\"1\"/></" + wp +
        ":cNvGraphicFramePr><" + a + ":graphic><" + a + ":graphicData uri=\"" + ns.pic + "\"><" + pic + ":pic><" + pic +
        ":nvPicPr><" + pic + ":cNvPr id=\"0\" name=\"" + name + "\"/><" + pic + ":cNvPicPr/></" + pic + ":nvPicPr><" +
        pic + ":blipFill><" + a + ":blip " + r + ":embed=\"" + *id + "\"/><" + a + ":stretch><" + a + ":fillRect/></" +
        a + ":stretch></" + pic + ":blipFill><" + pic + ":spPr><" + a + ":xfrm><" + a + ":off x=\"0\" y=\"0\"/><" + a +
        ":ext" + extent + "</" + a + ":xfrm><" + a + ":prstGeom prst=\"rect\"><" + a + ":avLst/></" + a +
        ":prstGeom></" + pic + ":spPr></" + pic + ":pic></" + a + ":graphicData></" + a + ":graphic></" + wp +
        ":inline>";
    const std::string drawing_xml =
        "<" + doc_->names->drawing + declarations + ">" + inline_xml + "</" + doc_->names->drawing + ">";

    pugi::xml_node tc(node_);
    ++doc_->content_edits;
    pugi::xml_node np = doc_->fresh_paragraph(tc);
    pugi::xml_node run = np.append_child(doc_->names->r.c_str());
    if (!run.append_buffer(drawing_xml.data(), drawing_xml.size(), kParseFlags)) {
        tc.remove_child(np);
        return Status::failed(file_error(file, QStringLiteral("图片无法放入单元格")));
    }
    doc_->keep_only(tc, np);
    doc_->changed = true;
    return {};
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

    for (size_t i = 1; i < cells.size(); ++i) {
        std::vector<pugi::xml_node> moved;
        doc_->for_each_content(cells[i], [&](pugi::xml_node c) {
            if (doc_->is(c, n.tbl) || (doc_->is(c, n.p) && !doc_->is_empty_paragraph(c))) moved.push_back(c);
            return true;
        });
        for (const pugi::xml_node c : moved) first.append_move(c);
        cells[i].parent().remove_child(cells[i]);
    }
    // A cell ends with a paragraph.
    pugi::xml_node last = first.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    if (!last || !doc_->is(last, n.p)) first.append_child(n.p.c_str());
    doc_->changed = true;
    return {Cell(doc_, first.internal_object()), QString()};
}

// ---- Document

Document::Document() : d_(std::make_unique<DocumentData>()) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Result<Document> Document::open(const QString& path)
try {
    const auto fail = [&](const QString& why) { return Result<Document>{std::nullopt, file_error(path, why)}; };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return fail(with_cause(QStringLiteral("无法读取"), file.errorString()));
    file.close();
    if (compound_directory::is_compound_file(path)) {
        if (is_encrypted_package(path)) return fail(QStringLiteral("是设有密码的Word文档，不能打开；请先去掉它的密码"));
        return fail(QStringLiteral("是Word 97-2003文档（.doc），不能打开；请先把它另存为Word文档（.docx）"));
    }
    Document doc;
    DocumentData& d = *doc.d_;
    d.path = path;
    package::Reader::Opened opened = package::Reader::open(path);
    if (!opened.reader) return fail(opened.error);
    d.package = std::move(opened.reader);

    // The main document is the target of the package's officeDocument relationship.
    if (!d.package->find("_rels/.rels"))
        return fail(QStringLiteral("没有主文档：缺少") + part_text(QStringLiteral("_rels/.rels")));
    const package::Part rels = d.package->read("_rels/.rels");
    if (!rels) return fail(rels.error);
    pugi::xml_document rels_xml;
    if (!rels_xml.load_buffer(rels.bytes.constData(), size_t(rels.bytes.size())))
        return fail(QStringLiteral("没有主文档：") + part_text(QStringLiteral("_rels/.rels")) +
                    QStringLiteral("不是有效的XML"));
    std::string target;
    for (pugi::xml_node rel : rels_xml.document_element().children()) {
        if (rel.type() != pugi::node_element || !ends_with(rel.name(), "Relationship")) continue;
        if (ends_with(rel.attribute("Type").value(), "/officeDocument")) {
            target = rel.attribute("Target").value();
            break;
        }
    }
    while (!target.empty() && (target.front() == '/' || target.rfind("./", 0) == 0))
        target.erase(0, target.front() == '/' ? 1 : 2);
    if (target.empty()) return fail(QStringLiteral("没有主文档：包中没有指向主文档的关系"));
    const std::optional<qint64> main_index = d.package->find(target);
    if (!main_index) return fail(QStringLiteral("没有主文档：缺少") + part_text(target));
    d.main_part = QString::fromStdString(target);

    // The main part is parsed in place in the buffer it was read into.
    package::Part main = d.package->read(*main_index);
    if (!main) return fail(main.error);
    d.main_bytes = std::move(main.bytes);
    d.main_size = d.main_bytes.size();
    const pugi::xml_parse_result parsed =
        d.xml.load_buffer_inplace(d.main_bytes.data(), size_t(d.main_bytes.size()), kParseFlags);
    if (!parsed)
        return fail(QStringLiteral("主文档") + part_text(d.main_part) +
                    QStringLiteral("不是有效的XML（%1，第%2字节）")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset + 1));
    if (const int depth = deepest_nesting(d.xml); depth > kMaxNesting)
        return fail(QStringLiteral("主文档") + part_text(d.main_part) +
                    QStringLiteral("的元素嵌套超过%1层").arg(kMaxNesting));

    // The prefix bound to the WordprocessingML namespace on the root.
    pugi::xml_node root = d.xml.document_element();
    std::optional<std::string> prefix;
    for (pugi::xml_attribute a : root.attributes()) {
        const std::string name = a.name();
        if (std::strcmp(a.value(), kMainNs) != 0 && std::strcmp(a.value(), kStrictMainNs) != 0) continue;
        if (name == "xmlns")
            prefix = std::string();
        else if (name.rfind("xmlns:", 0) == 0)
            prefix = name.substr(6) + ':';
        d.strict = std::strcmp(a.value(), kStrictMainNs) == 0;
        if (prefix) break;
    }
    if (!prefix || std::strcmp(root.name(), (*prefix + "document").c_str()) != 0)
        return fail(QStringLiteral("没有主文档：") + part_text(d.main_part) + QStringLiteral("不是Word文档的正文"));
    d.names = std::make_unique<Names>(*prefix);
    if (!root.child(d.names->body.c_str())) return fail(QStringLiteral("没有主文档：文档没有正文"));
    return {std::move(doc), QString()};
} catch (const std::exception& e) {
    return {std::nullopt, file_error(path, with_cause(QStringLiteral("无法读取"), out_of_memory(e)))};
}

QString Document::source_path() const
{
    return d_->path;
}

QString Document::main_part_name() const
{
    return d_->main_part;
}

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

int Document::table_count() const
{
    return int(tables().size());
}

std::optional<Table> Document::table(int i) const
{
    const std::vector<Table> all = tables();
    if (i < 1 || size_t(i) > all.size()) return std::nullopt;
    return all[size_t(i) - 1];
}

Table Document::append_page_copy(const Table& source)
{
    const Names& n = *d_->names;
    pugi::xml_node body = d_->xml.document_element().child(n.body.c_str());
    // The new blocks go before the section properties, and before empty
    // paragraphs that end the body after its last table.
    pugi::xml_node end = body.last_child();
    while (end && end.type() != pugi::node_element) end = end.previous_sibling();
    pugi::xml_node before = end && d_->is(end, n.sectPr) ? end : pugi::xml_node();
    pugi::xml_node last = before ? before.previous_sibling() : end;
    pugi::xml_node trailing = before;
    for (pugi::xml_node b = last; b; b = b.previous_sibling()) {
        if (b.type() != pugi::node_element) continue;
        if (d_->is(b, n.tbl)) {
            if (trailing != before) before = trailing;
            break;
        }
        if (!d_->is_empty_paragraph(b)) break;
        trailing = b;
    }
    const auto add = [&](const pugi::xml_node& proto) {
        return before ? body.insert_copy_before(proto, before) : body.append_copy(proto);
    };
    const auto add_new = [&](const char* name) {
        return before ? body.insert_child_before(name, before) : body.append_child(name);
    };

    pugi::xml_node page_break = add_new(n.p.c_str());
    page_break.append_child(n.r.c_str()).append_child(n.br.c_str()).append_attribute(n.type.c_str()) = "page";
    add_new(n.p.c_str());
    // Every drawing of a document has an id of its own: the ids in use are
    // looked up while the document is still the template.
    d_->learn_docpr_ids();
    pugi::xml_node copy = add(pugi::xml_node(source.element()));
    if (d_->drawing_free_table != source.element() || d_->drawing_free_at != d_->content_edits) {
        bool drawings = false;
        for_each_docpr(copy, [&](pugi::xml_node d) {
            pugi::xml_attribute id = d.attribute("id");
            if (!id) id = d.append_attribute("id");
            id = d_->take_docpr_id();
            drawings = true;
        });
        d_->drawing_free_table = drawings ? nullptr : source.element();
        d_->drawing_free_at = d_->content_edits;
    }
    d_->renumber_copy(copy);
    pugi::xml_node after = copy.next_sibling();
    while (after && after.type() != pugi::node_element) after = after.next_sibling();
    if (!after || d_->is(after, n.sectPr)) add_new(n.p.c_str());
    d_->changed = true;
    return Table(d_.get(), copy.internal_object());
}

std::vector<QString> Document::part_names() const
{
    std::vector<QString> names;
    const qint64 n = d_->package->count();
    for (qint64 i = 0; i < n; ++i) names.push_back(d_->package->name(i));
    return names;
}

Result<QByteArray> Document::part_bytes(const QString& name) const
try {
    const std::optional<qint64> i = d_->package->find(name.toStdString());
    if (!i) return {std::nullopt, QStringLiteral("缺少") + part_text(name)};
    package::Part part = d_->package->read(*i);
    if (!part) return {std::nullopt, part.error};
    return {std::move(part.bytes), QString()};
} catch (const std::exception& e) {
    return {std::nullopt, with_cause(part_text(name) + QStringLiteral("无法读取"), out_of_memory(e))};
}

namespace {

bool same_file(const QString& a, const QString& b)
{
    if (QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath()) return true;
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// A part written from memory instead of being copied.
struct NewPart {
    std::string name;
    const char* data;
    size_t size;
    bool compress;  // deflated, else stored
};

// Adds the entries of a package to za: the new parts from memory, every
// other entry copied from the source without being unpacked; new parts that
// replace no entry follow the copied ones. Empty when all went in.
QString add_parts(zip_t* za, zip_t* source, const std::vector<NewPart>& parts)
{
    std::vector<bool> written(parts.size(), false);
    const auto add = [&](const char* name, zip_source_t* part, const NewPart* from) -> QString {
        if (!part)
            return with_cause(part_text(QString::fromUtf8(name)) + QStringLiteral("无法复制"),
                              QString::fromUtf8(zip_strerror(za)));
        const zip_int64_t added = zip_file_add(za, name, part, ZIP_FL_ENC_RAW);
        if (added < 0) {
            zip_source_free(part);
            return with_cause(part_text(QString::fromUtf8(name)) + QStringLiteral("无法写入"),
                              QString::fromUtf8(zip_strerror(za)));
        }
        // The fastest deflate: the parts are repetitive XML, which it still packs
        // to a fraction, and a report of a hundred pages is written at once.
        // Pictures that are compressed already are stored as they are.
        if (from)
            zip_set_file_compression(za, zip_uint64_t(added), from->compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                     from->compress ? 1 : 0);
        return QString();
    };
    const zip_int64_t n = zip_get_num_entries(source, 0);
    QString error;
    for (zip_int64_t i = 0; i < n && error.isEmpty(); ++i) {
        const char* name = zip_get_name(source, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name) return QStringLiteral("第%1个部件的名称无法读取").arg(i + 1);
        const NewPart* from = nullptr;
        for (size_t k = 0; k < parts.size() && !from; ++k)
            if (parts[k].name == name) {
                from = &parts[k];
                written[k] = true;
            }
        error = add(name,
                    from ? zip_source_buffer(za, from->data, from->size, 0)
                         : zip_source_zip(za, source, zip_uint64_t(i), 0, 0, -1),
                    from);
    }
    for (size_t k = 0; k < parts.size() && error.isEmpty(); ++k)
        if (!written[k])
            error = add(parts[k].name.c_str(), zip_source_buffer(za, parts[k].data, parts[k].size, 0), &parts[k]);
    return error;
}

// Writes a package at path. libzip writes it into a temporary file beside
// path and renames that into place when complete.
Status write_package(zip_t* source, const std::vector<NewPart>& parts, const QString& path)
{
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        const QString why = zip_error_text(&ze);
        zip_error_fini(&ze);
        return Status::failed(with_cause(QStringLiteral("无法写入"), why));
    }
    QString error = add_parts(za, source, parts);
    if (error.isEmpty() && zip_close(za) == 0) return {};
    if (error.isEmpty()) error = with_cause(QStringLiteral("无法写入"), QString::fromUtf8(zip_strerror(za)));
    zip_discard(za);
    return Status::failed(error);
}

// The bytes of a package, put together in memory.
Result<QByteArray> package_bytes(zip_t* source, const std::vector<NewPart>& parts)
{
    const auto fail = [](const QString& why) { return Result<QByteArray>{std::nullopt, why}; };
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
    if (!za) {
        const QString why = with_cause(QStringLiteral("无法写入"), zip_error_text(&ze));
        if (buffer) zip_source_free(buffer);
        zip_error_fini(&ze);
        return fail(why);
    }
    zip_error_fini(&ze);
    zip_source_keep(buffer);  // the package stays in it after closing
    QString error = add_parts(za, source, parts);
    if (error.isEmpty() && zip_close(za) != 0)
        error = with_cause(QStringLiteral("无法写入"), QString::fromUtf8(zip_strerror(za)));
    if (!error.isEmpty()) {
        zip_discard(za);
        zip_source_free(buffer);
        return fail(error);
    }
    QByteArray bytes;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
        bytes.resize(qsizetype(st.size));
        const zip_int64_t got = st.size ? zip_source_read(buffer, bytes.data(), st.size) : 0;
        if (got != zip_int64_t(st.size)) error = QStringLiteral("无法写入：写出的文件不完整");
        zip_source_close(buffer);
    } else {
        error = with_cause(QStringLiteral("无法写入"), QString::fromUtf8(zip_error_strerror(zip_source_error(buffer))));
    }
    zip_source_free(buffer);
    if (!error.isEmpty()) return fail(error);
    return {std::move(bytes), QString()};
}

struct StringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

// Writes xml as UTF-8, whatever encoding its source was stored in (the XML
// library reads UTF-16 and Latin-1 into UTF-8): its declaration, where it
// names an encoding, names UTF-8.
void save_utf8(pugi::xml_document& xml, StringWriter& writer)
{
    for (pugi::xml_node n = xml.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_declaration) continue;
        if (pugi::xml_attribute encoding = n.attribute("encoding")) encoding = "UTF-8";
        break;
    }
    xml.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

// What a save writes from memory: the main part when changed, and what
// pictures changed or added. The parts point into the texts held here.
struct SavedParts {
    StringWriter main, rels, types, footnotes, endnotes;
    std::vector<NewPart> parts;

    explicit SavedParts(DocumentData& d)
    {
        if (d.changed) {
            // Written once: letting the text grow costs far less than counting it first.
            main.text.reserve(size_t(d.main_size) + size_t(d.main_size) / 2);
            save_utf8(d.xml, main);
            parts.push_back({d.main_part.toStdString(), main.text.data(), main.text.size(), true});
        }
        for (auto [part, writer] : {std::pair{&d.rels, &rels}, std::pair{&d.types, &types},
                                    std::pair{&d.footnotes.part, &footnotes}, std::pair{&d.endnotes.part, &endnotes}}) {
            if (!part->changed) continue;
            save_utf8(part->xml, *writer);
            parts.push_back({part->name, writer->text.data(), writer->text.size(), true});
        }
        for (const auto& [name, bytes] : d.media)
            parts.push_back({name, bytes.constData(), size_t(bytes.size()), ends_with(name.c_str(), ".bmp")});
    }
    SavedParts(const SavedParts&) = delete;
    SavedParts& operator=(const SavedParts&) = delete;
};

// Writes all of bytes to fd; the errno of a failure, else 0.
int write_all(int fd, const QByteArray& bytes)
{
    const char* at = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        at += n;
        left -= n;
    }
    return 0;
}

}  // namespace

Status Document::save_as(const QString& path) const
try {
    if (path.isEmpty()) return Status::failed(QStringLiteral("没有保存的文件名"));
    if (same_file(path, d_->path))
        return Status::failed(file_error(path, QStringLiteral("不能保存到文档自己的文件上")));

    const SavedParts saved(*d_);
    const Status written = write_package(d_->package->archive(), saved.parts, path);
    if (!written) return Status::failed(file_error(path, written.error));
    return {};
} catch (const std::exception& e) {
    return Status::failed(file_error(path, with_cause(QStringLiteral("无法写入"), out_of_memory(e))));
}

Status Document::save_as_new(const QString& path) const
try {
    if (path.isEmpty()) return Status::failed(QStringLiteral("没有保存的文件名"));
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink()) return Status{file_error(path, QStringLiteral("同名文件已存在")), true};

    // The package is put together in memory and written into a file of our
    // own beside path, created here so that nothing else can take it. No
    // file is renamed over another: on some file systems (ext4) that starts
    // writing the new file out at once and makes the save wait for the disk.
    const SavedParts saved(*d_);
    const Result<QByteArray> bytes = package_bytes(d_->package->archive(), saved.parts);
    if (!bytes) return Status::failed(file_error(path, bytes.error));
    const auto failed = [&](int why) {
        return Status::failed(
            file_error(path, with_cause(QStringLiteral("无法写入"), QString::fromLocal8Bit(std::strerror(why)))));
    };

    const QString folder = target.absolutePath();
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString candidate = QDir(folder).filePath(
            QStringLiteral(".%1.%2")
                .arg(target.fileName())
                .arg(QRandomGenerator::system()->generate64() & 0xFFFFFF, 6, 16, QLatin1Char('0')));
        fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            temporary = candidate;
        else if (errno != EEXIST)
            return failed(errno);
    }
    if (fd < 0) return Status::failed(file_error(path, QStringLiteral("所在文件夹中没有可用的临时文件名")));

    const QByteArray from = QFile::encodeName(temporary), to = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int why = write_all(fd, *bytes);
    if (::close(fd) != 0 && !why) why = errno;
    Status result;
    if (why)
        result = failed(why);
    else if (::link(from.constData(), to.constData()) != 0)
        result = errno == EEXIST ? Status{file_error(path, QStringLiteral("同名文件已存在")), true} : failed(errno);
    ::unlink(from.constData());
    return result;
} catch (const std::exception& e) {
    return Status::failed(file_error(path, with_cause(QStringLiteral("无法写入"), out_of_memory(e))));
}

}  // namespace word
