// What the files of the docx layer share: the element names of a main
// document, the parts read beside it, the data a Document holds (which its
// tables, rows and cells point into), and the few helpers several of those
// files use. For the layer's own files; callers include word.h.
#pragma once

#include "platform/package/package.h"
#include "platform/sheets/sheet_grid.h"
#include "platform/word/word.h"

#include <QString>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace word {

inline constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata;

inline bool ends_with(const char* s, const char* tail)
{
    const size_t a = std::strlen(s), b = std::strlen(tail);
    return a >= b && std::strcmp(s + a - b, tail) == 0;
}

// A text with the cause a library gave, in brackets when there is one.
inline QString with_cause(const QString& what, const QString& cause)
{
    return cause.isEmpty() ? what : what + QStringLiteral("（") + cause + QStringLiteral("）");
}

// A part of the package as the errors name it.
inline QString part_text(const QString& name)
{
    return QStringLiteral("部件“") + name + QStringLiteral("”");
}
inline QString part_text(const std::string& name)
{
    return part_text(QString::fromStdString(name));
}

// The error of a file: 文件“name”：what.
inline QString file_error(const QString& path, const QString& what)
{
    return sheet_grid::error_text(path, QString(), QString(), what);
}

// The most grid columns a cell is taken to span, and the widest a cell or
// grid column is taken to be (in twips): far past Word's 63 columns and its
// widest page, so that sums of them stay within their numbers.
inline constexpr int kMaxSpan = 1000;
inline constexpr long kMaxTwips = 1000000;

inline constexpr const char* kEmptyRelationships =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";

// Whether an element's name, without its prefix, is local.
inline bool local_name_is(const char* name, const char* local)
{
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, local) == 0;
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

// How deep the elements of a part may nest: far deeper than any real
// document (a table in a table in a text box stays under a hundred levels),
// and shallow enough that what walks the tree, here and in the XML library,
// never runs out of stack nor, looking up along the parents, out of time. A
// main document nesting deeper is refused; in the other parts, the walks go
// no deeper.
inline constexpr int kMaxNesting = 1000;

// Like walk_below, but down to depth levels below node only (its children
// are level 1): what is nested deeper is passed over.
template <class F>
void walk_below_within(pugi::xml_node node, int depth, F&& fn)
{
    pugi::xml_node n = node.first_child();
    int level = 1;
    while (n) {
        if (n.type() == pugi::node_element && !fn(n)) return;
        if (pugi::xml_node child = level < depth ? n.first_child() : pugi::xml_node()) {
            n = child;
            ++level;
            continue;
        }
        while (n != node && !n.next_sibling()) {
            n = n.parent();
            --level;
        }
        if (n == node) return;
        n = n.next_sibling();
    }
}

// Whether an on/off property (w:showingPlcHdr and its kind) is on: with no
// value, or a value other than false, 0 and off.
inline bool is_on(pugi::xml_attribute val)
{
    const char* v = val.value();
    return !val || (std::strcmp(v, "false") != 0 && std::strcmp(v, "0") != 0 && std::strcmp(v, "off") != 0);
}

// The kinds of range whose two ends are markers of their own (…Start,
// …End): bookmarks, comments, moves, editing permissions and the revisions
// of custom XML.
inline constexpr std::string_view kRangeKinds[] = {
    "bookmark",          "commentRange",      "moveFromRange",          "moveToRange",         "perm",
    "customXmlInsRange", "customXmlDelRange", "customXmlMoveFromRange", "customXmlMoveToRange"};

// Whether an element of this local name opens (1) or closes (2) a range,
// with the range's kind; 0 for any other element.
inline int range_side(std::string_view local, std::string_view& kind)
{
    const bool start = local.ends_with("Start");
    if (!start && !local.ends_with("End")) return 0;
    const std::string_view base = local.substr(0, local.size() - (start ? 5 : 3));
    for (const std::string_view k : kRangeKinds)
        if (base == k) {
            kind = k;
            return start ? 1 : 2;
        }
    return 0;
}

// The ids Word keeps in one space beside a paragraph and a drawing anchor
// (w14:paraId, w14:textId, wp14:anchorId, wp14:editId, w14:anchorId on a
// VML picture): eight hex digits each.
inline bool is_paragraph_id(const char* attribute)
{
    return local_name_is(attribute, "paraId") || local_name_is(attribute, "textId") ||
           local_name_is(attribute, "anchorId") || local_name_is(attribute, "editId");
}

// The paragraph and anchor ids of the elements below root (root included).
inline void collect_paragraph_ids(pugi::xml_node root, std::set<quint32>& ids)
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
inline std::string prefix_of(const char* name)
{
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(name, size_t(colon - name + 1)) : std::string();
}

// The folder of a part name, with its "/" ("" at the package root).
inline std::string folder_of(const std::string& part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The element names of the main document, with the prefix the document binds
// to the WordprocessingML namespace.
struct Names {
    std::string prefix, body, sectPr, tbl, tblGrid, gridCol, tr, trPr, trHeight, gridBefore, tc, tcPr, tcW, vMerge,
        gridSpan, shd, val, w, color, fill, jc, spacing, before, beforeLines, beforeAutospacing, p, pPr, r, rPr, t,
        delText, tab, br, cr, type, noBreakHyphen, softHyphen, sym, char_, drawing, pict, object, footnoteReference,
        endnoteReference, sdt, sdtContent, sdtPr, sdtEndPr, customXml, instrText, delInstrText, id, dataBinding,
        showingPlcHdr, rStyle;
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
        id = n("id"), dataBinding = n("dataBinding"), showingPlcHdr = n("showingPlcHdr"), rStyle = n("rStyle");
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
    // Whether a content control of the main document shows its placeholder,
    // as it was opened (page copies copy what it holds): where none does,
    // no written cell looks for one.
    bool placeholders_shown = false;
    // The cells (w:tc, at any depth) that hold a range marker or a comment's
    // reference: found by the walk that opens the document, and kept as cells
    // change and tables are copied. A written cell that is none of them
    // holds nothing to keep; one whose markers went may stay among them.
    std::unordered_set<pugi::xml_node_struct*> marked_cells;

    // What pictures add: the main part's relationships, the content types,
    // the media parts in the order they were added, and the relationship of
    // each placed file (by its canonical path).
    XmlPart rels, types;
    std::vector<std::pair<std::string, QByteArray>> media;
    std::map<QString, std::string> picture_rels;
    // The next w:docPr id to hand out: above every id of the package. The
    // highest of the main document is looked up once, before the document
    // grows (at the first page copy or picture), that of the other parts
    // when the first id is handed out; from then on every new drawing takes
    // its id here.
    bool docpr_ids_known = false;
    unsigned next_docpr_id = 1;
    // What the table last copied holds that its copies must not repeat, as
    // long as no cell has changed since (content_edits counts the changes
    // that add a drawing or an anchor or free nodes): further copies of it
    // are renumbered only for that, and not walked at all when it holds
    // nothing of the kind.
    struct CopyNeeds {
        bool drawings = false;  // w:docPr ids
        bool anchors = false;   // bookmarks, paragraph ids, notes, comments, control ids
    };
    pugi::xml_node_struct* profiled_table = nullptr;
    unsigned profiled_at = 0;
    CopyNeeds profiled_needs;
    unsigned content_edits = 0;

    // What a page copy must not repeat: bookmark ids and names, paragraph
    // and anchor ids, content-control ids, VML shape ids, notes and
    // comments. Looked up once, at the first copy that holds any, over every
    // part of the package; every copy then takes new ones here.
    bool copy_ids_known = false;
    long long next_annotation_id = 1;    // above every w:id of the package, where that is within range
    std::set<long long> annotation_ids;  // every w:id of the package
    std::set<QString> bookmark_names;    // case-folded, as Word compares them
    std::set<quint32> paragraph_ids;
    quint32 next_paragraph_id = 1;
    std::set<long long> control_ids;  // w:sdtPr/w:id
    long long next_control_id = 1;
    std::set<std::string> vml_ids;  // v:*/@id and o:spid
    long long next_vml_number = 1;  // above the number of every id of the form _x0000_s1025
    // The ids of the parts other than the main document, read once: they do
    // not change while the document lives (a copied note takes its ids here).
    struct PackageIds {
        bool known = false;
        unsigned docpr = 0;               // the highest w:docPr id
        long long annotation = 0;         // the highest w:id
        std::set<long long> annotations;  // every w:id
        long long vml_number = 0;         // the highest number of a VML id
        std::set<quint32> paragraphs;
        std::set<long long> controls;
        std::set<std::string> vml;
        std::set<QString> bookmarks;
    } package_ids;

    // The style ids of the placeholder text's look (the style Word names
    // "Placeholder Text", whatever id a Word of another language gave it),
    // looked up in the styles part once, when a written cell first meets a
    // run style.
    bool placeholder_styles_known = false;
    std::set<std::string> placeholder_styles;
    // The footnotes, endnotes and comments parts, where the document has
    // them: a copied note reference, or the anchors of a comment, point at a
    // copy of its note or comment, added to its part. A copy whose last
    // reference a written cell took away goes again when the document is
    // saved.
    struct Notes {
        explicit Notes(const char* local) : element(local) {}
        XmlPart part;
        std::string prefix;   // the prefix of the part's WordprocessingML elements
        const char* element;  // the local name of a note: footnote, endnote, comment
        long long next_id = 1;
        std::set<long long> ids;       // the ids of the notes
        std::set<std::string> copies;  // the ids of the copies made
    } footnotes{"footnote"}, endnotes{"endnote"}, comments{"comment"};
    // The extended data of the comments (w15:commentEx, by the paragraph id
    // of a comment's last paragraph), where the part exists.
    XmlPart comments_extended;
    std::string comments_extended_prefix;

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
    // The cell's content replaced: a content control around the cell (or
    // its row) keeps its properties but no longer fills the cell from the
    // data it was bound to, which would show in place of what was written;
    // and no control around it shows its placeholder any longer, for what
    // was written is none.
    // The markers kept (reaching_markers) go into np around what it holds.
    void keep_only(pugi::xml_node tc, pugi::xml_node np, const pugi::xml_document* kept)
    {
        if (kept)
            place_markers(np, *kept);
        else
            marked_cells.erase(tc.internal_object());
        for (pugi::xml_node c = tc.first_child(); c;) {
            pugi::xml_node next = c.next_sibling();
            if (c != np && !is(c, names->tcPr)) tc.remove_child(c);
            c = next;
        }
        bool in_table = true;
        for (pugi::xml_node a = tc.parent(); a && (in_table || placeholders_shown); a = a.parent()) {
            if (is(a, names->tbl)) in_table = false;
            if (!is(a, names->sdt)) continue;
            pugi::xml_node pr = a.child(names->sdtPr.c_str());
            while (pugi::xml_node shown =
                       placeholders_shown ? pr.child(names->showingPlcHdr.c_str()) : pugi::xml_node())
                pr.remove_child(shown);
            if (in_table)
                while (pugi::xml_node binding = pr.child(names->dataBinding.c_str())) pr.remove_child(binding);
        }
    }

    // What a cell whose content is replaced keeps of it: the markers that
    // open or close a range reaching out of the cell (a bookmark, a comment,
    // a move, an editing permission, a revision of custom XML), and the
    // references of the comments whose range reaches out, as copies: the
    // opening ones (in element "opening") go before the new content, the
    // closing ones and the references (in "closing") after it, each in the
    // order they stood. A range wholly inside the cell goes with its content,
    // and so does a reference whose comment has no range. A marker in the
    // cell's properties stays where it is and counts as outside the cell.
    // Null when nothing is kept.
    std::unique_ptr<pugi::xml_document> reaching_markers(pugi::xml_node tc) const;
    // Whether the comment of this id has an end of its range in the main
    // document.
    bool comment_has_range(const char* id) const;
    // The cells around a marker made known as holding one.
    void note_marked_cells(pugi::xml_node marker)
    {
        for (pugi::xml_node a = marker.parent(); a; a = a.parent())
            if (is(a, names->tc)) marked_cells.insert(a.internal_object());
    }
    void place_markers(pugi::xml_node np, const pugi::xml_document& kept) const;
    // A range marker or a comment's reference.
    bool is_range_marker(pugi::xml_node e) const;

    // Whether a content control (w:sdt) shows its placeholder.
    bool shows_placeholder(pugi::xml_node sdt) const
    {
        const pugi::xml_node flag = sdt.child(names->sdtPr.c_str()).child(names->showingPlcHdr.c_str());
        return flag && is_on(flag.attribute(names->val.c_str()));
    }
    // The content control around node that shows its placeholder; none where
    // no control of the document shows one.
    pugi::xml_node placeholder_control(pugi::xml_node node) const
    {
        if (!placeholders_shown) return {};
        for (pugi::xml_node a = node.parent(); a; a = a.parent())
            if (is(a, names->sdt) && shows_placeholder(a)) return a;
        return {};
    }
    // Whether a run shows a placeholder: it stands in a content control that
    // shows its placeholder, or it has the placeholder's style.
    bool is_placeholder_run(pugi::xml_node r);
    // The placeholder's style taken off run properties.
    void drop_placeholder_style(pugi::xml_node rpr);
    bool is_placeholder_style(const char* style_id);

    void learn_docpr_ids();
    unsigned take_docpr_id();
    // The anchors a page copy renumbers, by their element: the ends of
    // ranges other than comments (bookmarks, moves, editing permissions,
    // revisions of custom XML), notes and the anchors of comments.
    enum class Anchor { None, RangeStart, RangeEnd, Footnote, Endnote, CommentStart, CommentEnd, CommentReference };
    Anchor anchor_kind(pugi::xml_node e) const;
    bool is_control_id(pugi::xml_node e) const;
    // Whether a copy of e must renumber it: an anchor, a content control's id
    // or a paragraph id.
    bool needs_anchor_ids(pugi::xml_node e) const;
    // The notes part an anchor of this kind refers to; none for a bookmark.
    Notes* notes_of(Anchor kind);
    CopyNeeds copy_needs(pugi::xml_node source) const;
    void learn_copy_ids();
    void learn_package_ids();
    // The name of the main part's relationships part, and the part itself.
    std::string main_relationships_name() const;
    pugi::xml_node main_relationships();
    bool is_vml_shape_id(pugi::xml_node e) const;
    std::string take_vml_id(const std::string& old);
    bool load_related(XmlPart& part, pugi::xml_node relationships, const char* type_tail);
    void load_notes(Notes& notes, pugi::xml_node relationships, const char* type_tail);
    void renumber_copy(pugi::xml_node copy, const CopyNeeds& needs);
    void renumber_comments(std::map<std::string, std::vector<std::pair<pugi::xml_node, Anchor>>>& anchors);
    void renumber_ranges(const std::vector<pugi::xml_node>& starts, const std::vector<pugi::xml_node>& ends);
    std::string take_paragraph_id();
    long long take_annotation_id();
    std::string take_control_id();
    QString take_bookmark_name(const QString& name);
    std::string copy_note(Notes& notes, const char* old_id, std::map<std::string, std::string>* paragraphs = nullptr);
    void copy_comment_extensions(const std::map<std::string, std::string>& paragraphs);
    void drop_unreferenced_copies();
    Status load_part(XmlPart& part, const std::string& name, const char* empty_text);
    Result<std::string> picture_relationship(const QString& file);
};

}  // namespace word
