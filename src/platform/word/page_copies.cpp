// Page copies: a table copied onto a page of its own, and the ids that the
// copy must not share with the table it copies (drawings, VML shapes,
// ranges, paragraphs and anchors, content controls, notes and comments),
// taken above those every part of the package holds; the copies of notes and
// comments that nothing names any longer go when the document is saved.
#include "platform/word/document_data.h"

#include <QRegularExpression>

#include <cctype>
#include <climits>
#include <cstdlib>

namespace word {

namespace {

constexpr quint32 kParagraphIdLimit = 0x80000000u;  // paragraph ids lie below it
constexpr int kBookmarkNameLength = 40;             // the longest name Word keeps

bool is_docpr(pugi::xml_node n)
{
    return local_name_is(n.name(), "docPr");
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

constexpr const char* kVmlNamespace = "urn:schemas-microsoft-com:vml";
constexpr const char* kVmlNumbered = "_x0000_";  // _x0000_s1025: a shape's number after a letter

// Whether e is a VML element: its prefix bound to the VML namespace on it or
// above it.
bool is_vml(pugi::xml_node e)
{
    const char* name = e.name();
    const char* colon = std::strchr(name, ':');
    if (!colon) return false;
    const std::string declaration = "xmlns:" + std::string(name, size_t(colon - name));
    for (pugi::xml_node a = e; a; a = a.parent())
        if (const pugi::xml_attribute ns = a.attribute(declaration.c_str()))
            return std::strcmp(ns.value(), kVmlNamespace) == 0;
    return false;
}

// The number of a VML id of the form _x0000_s1025, -1 for any other id.
long long vml_number(const char* id)
{
    const size_t head = std::strlen(kVmlNumbered);
    if (std::strncmp(id, kVmlNumbered, head) != 0 || !std::isalpha(static_cast<unsigned char>(id[head]))) return -1;
    const char* digits = id + head + 1;
    if (!*digits || std::strlen(digits) > 18) return -1;
    for (const char* c = digits; *c; ++c)
        if (!std::isdigit(static_cast<unsigned char>(*c))) return -1;
    return std::atoll(digits);
}

// The VML ids e carries (its id, its o:spid), a shape type's own excepted:
// shapes name their type by it, and every picture may repeat its type.
template <class F>
void for_each_vml_id(pugi::xml_node e, F&& fn)
{
    for (pugi::xml_attribute a : e.attributes()) {
        const char* name = a.name();
        if ((std::strcmp(name, "id") == 0 || local_name_is(name, "spid")) && is_vml(e) &&
            !local_name_is(e.name(), "shapetype"))
            fn(a);
    }
}

// The highest id Word reads of bookmarks, comments and notes: a signed 32-bit
// number.
constexpr long long kIdLimit = INT_MAX;

// The id after highest, where that is within Word's range, else 1.
long long after(long long highest)
{
    return highest >= 0 && highest < kIdLimit ? highest + 1 : 1;
}

// An id that used does not hold, from next on, within Word's range: from 1
// again once past its end. Taken into used.
long long take_free_id(std::set<long long>& used, long long& next)
{
    for (;;) {
        if (next < 1 || next > kIdLimit) next = 1;
        const long long id = next++;
        if (used.insert(id).second) return id;
    }
}

// A paragraph id as compared: hex digits in upper case.
std::string upper(const char* hex)
{
    std::string s(hex);
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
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

// A w:docPr id that no drawing of the package uses.
unsigned DocumentData::take_docpr_id()
{
    learn_docpr_ids();
    learn_package_ids();
    next_docpr_id = std::max(next_docpr_id, package_ids.docpr + 1);
    return next_docpr_id++;
}

// The ids that the parts other than the main document hold (headers,
// footers, notes, comments, the glossary, whatever the package holds): each
// XML part is read once, by its element and attribute names whatever their
// prefixes; a part that cannot be read holds none.
void DocumentData::learn_package_ids()
{
    PackageIds& ids = package_ids;
    if (ids.known) return;
    ids.known = true;
    const qint64 count = package->count();
    for (qint64 i = 0; i < count; ++i) {
        const QString part = package->name(i);
        if (part == main_part || !part.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) continue;
        const package::Part bytes = package->read(i);
        if (!bytes) continue;
        pugi::xml_document doc;
        if (!doc.load_buffer(bytes.bytes.constData(), size_t(bytes.bytes.size()), pugi::parse_default)) continue;
        walk_below_within(doc, kMaxNesting, [&](pugi::xml_node e) {
            const char* element = e.name();
            if (is_docpr(e)) ids.docpr = std::max(ids.docpr, e.attribute("id").as_uint(0));
            if (local_name_is(element, "id") && local_name_is(e.parent().name(), "sdtPr"))
                for (pugi::xml_attribute a : e.attributes())
                    if (local_name_is(a.name(), "val")) ids.controls.insert(a.as_llong(0));
            const bool bookmark = local_name_is(element, "bookmarkStart") ||
                                  local_name_is(element, "moveFromRangeStart") ||
                                  local_name_is(element, "moveToRangeStart");
            for (pugi::xml_attribute a : e.attributes()) {
                const char* name = a.name();
                if (is_paragraph_id(name)) {
                    bool ok = false;
                    const quint32 id = QString::fromUtf8(a.value()).toUInt(&ok, 16);
                    if (ok) ids.paragraphs.insert(id);
                } else if (std::strchr(name, ':') && local_name_is(name, "id")) {
                    ids.annotation = std::max(ids.annotation, a.as_llong(0));
                    ids.annotations.insert(a.as_llong(0));
                } else if (bookmark && local_name_is(name, "name")) {
                    ids.bookmarks.insert(QString::fromUtf8(a.value()).toCaseFolded());
                }
            }
            for_each_vml_id(e, [&](pugi::xml_attribute a) {
                ids.vml.insert(a.value());
                ids.vml_number = std::max(ids.vml_number, vml_number(a.value()));
            });
            return true;
        });
    }
}

void DocumentData::learn_copy_ids()
{
    if (copy_ids_known) return;
    copy_ids_known = true;
    const std::string id = names->prefix + "id", name = names->prefix + "name";
    const std::string start = names->prefix + "bookmarkStart", move_from = names->prefix + "moveFromRangeStart",
                      move_to = names->prefix + "moveToRangeStart";
    learn_package_ids();
    long long highest = package_ids.annotation, highest_vml = package_ids.vml_number;
    annotation_ids = package_ids.annotations;
    bookmark_names = package_ids.bookmarks;
    control_ids = package_ids.controls;
    paragraph_ids.insert(package_ids.paragraphs.begin(), package_ids.paragraphs.end());
    vml_ids = package_ids.vml;
    walk_below(xml, [&](pugi::xml_node e) {
        if (pugi::xml_attribute a = e.attribute(id.c_str())) {
            highest = std::max(highest, a.as_llong(0));
            annotation_ids.insert(a.as_llong(0));
        }
        // Moves are named like bookmarks: a copy's names are kept apart from both.
        if (e.name() == start || e.name() == move_from || e.name() == move_to)
            bookmark_names.insert(QString::fromUtf8(e.attribute(name.c_str()).value()).toCaseFolded());
        else if (is_control_id(e))
            control_ids.insert(e.attribute(names->val.c_str()).as_llong(0));
        for_each_vml_id(e, [&](pugi::xml_attribute a) {
            vml_ids.insert(a.value());
            highest_vml = std::max(highest_vml, vml_number(a.value()));
        });
        return true;
    });
    next_annotation_id = after(highest);
    next_vml_number = highest_vml + 1;
    collect_paragraph_ids(xml.document_element(), paragraph_ids);
    next_paragraph_id = paragraph_ids.empty() ? 1 : *paragraph_ids.rbegin() + 1;
    next_control_id = after(control_ids.empty() ? 0 : *control_ids.rbegin());

    const pugi::xml_node relationships = main_relationships();
    if (!relationships) return;
    load_notes(footnotes, relationships, "/footnotes");
    load_notes(endnotes, relationships, "/endnotes");
    load_notes(comments, relationships, "/comments");
    // Comments and bookmarks share the ids of the main document's anchors.
    next_annotation_id = std::max(next_annotation_id, comments.next_id);
    annotation_ids.insert(comments.ids.begin(), comments.ids.end());
    if (comments.part.loaded && load_related(comments_extended, relationships, "/commentsExtended"))
        comments_extended_prefix = prefix_of(comments_extended.xml.document_element().name());
}

// A bookmark or comment id that the package does not hold.
long long DocumentData::take_annotation_id()
{
    return take_free_id(annotation_ids, next_annotation_id);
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

// A content-control id that the document does not hold (a signed 32-bit
// number, as Word keeps them).
std::string DocumentData::take_control_id()
{
    for (;;) {
        if (next_control_id < 1 || next_control_id > INT_MAX) next_control_id = 1;
        const long long id = next_control_id++;
        if (control_ids.insert(id).second) return std::to_string(id);
    }
}

// A VML id that the package does not hold for the old one: an id of the form
// _x0000_s1025 gets the next number above every such id, with its letter; a
// name gets the first suffix "_2", "_3", … that no id has.
std::string DocumentData::take_vml_id(const std::string& old)
{
    if (vml_number(old.c_str()) >= 0) {
        const std::string head = old.substr(0, std::strlen(kVmlNumbered) + 1);
        for (;;) {
            const std::string id = head + std::to_string(next_vml_number++);
            if (vml_ids.insert(id).second) return id;
        }
    }
    for (int k = 2;; ++k) {
        const std::string id = old + '_' + std::to_string(k);
        if (vml_ids.insert(id).second) return id;
    }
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

// A copy of the note or comment of id old_id, added to its part, with new
// paragraph ids (each old paraId → its new one into paragraphs, where
// given). The id of the copy; empty, changing nothing, when there is no
// such note.
std::string DocumentData::copy_note(Notes& notes, const char* old_id, std::map<std::string, std::string>* paragraphs)
{
    if (!notes.part.loaded) return std::string();
    pugi::xml_node root = notes.part.xml.document_element();
    const std::string note = notes.prefix + notes.element, id = notes.prefix + "id";
    pugi::xml_node source;
    for (pugi::xml_node c : root.children())
        if (c.name() == note && std::strcmp(c.attribute(id.c_str()).value(), old_id) == 0) {
            source = c;
            break;
        }
    if (!source) return std::string();
    pugi::xml_node copy = root.append_copy(source);
    const std::string new_id =
        std::to_string(&notes == &comments ? take_annotation_id() : take_free_id(notes.ids, notes.next_id));
    copy.attribute(id.c_str()).set_value(new_id.c_str());
    walk_below(copy, [&](pugi::xml_node e) {
        for (pugi::xml_attribute a : e.attributes())
            if (is_paragraph_id(a.name())) {
                const std::string fresh = take_paragraph_id();
                if (paragraphs && local_name_is(a.name(), "paraId")) (*paragraphs)[upper(a.value())] = fresh;
                a.set_value(fresh.c_str());
            }
        return true;
    });
    notes.copies.insert(new_id);
    notes.part.changed = true;
    return new_id;
}

// The extended data (done, the comment answered) of the comments copied
// for one page, under their new paragraph ids: a copied answer answers the
// copy of its comment.
void DocumentData::copy_comment_extensions(const std::map<std::string, std::string>& paragraphs)
{
    if (!comments_extended.loaded) return;
    pugi::xml_node root = comments_extended.xml.document_element();
    const std::string entry = comments_extended_prefix + "commentEx", para = comments_extended_prefix + "paraId",
                      parent = comments_extended_prefix + "paraIdParent";
    std::vector<pugi::xml_node> sources;
    for (pugi::xml_node c : root.children())
        if (c.name() == entry && paragraphs.count(upper(c.attribute(para.c_str()).value()))) sources.push_back(c);
    for (const pugi::xml_node& source : sources) {
        pugi::xml_node copy = root.append_copy(source);
        copy.attribute(para.c_str()).set_value(paragraphs.at(upper(source.attribute(para.c_str()).value())).c_str());
        if (pugi::xml_attribute answered = copy.attribute(parent.c_str())) {
            const auto found = paragraphs.find(upper(answered.value()));
            if (found != paragraphs.end()) answered.set_value(found->second.c_str());
        }
        comments_extended.changed = true;
    }
}

// What the table at source holds that a copy must not repeat.
DocumentData::CopyNeeds DocumentData::copy_needs(pugi::xml_node source) const
{
    CopyNeeds needs;
    const auto visit = [&](pugi::xml_node e) {
        if (is_docpr(e)) {
            needs.drawings = true;
        } else if (!needs.anchors) {
            needs.anchors = needs_anchor_ids(e);
        }
        return !(needs.drawings && needs.anchors);
    };
    if (visit(source)) walk_below(source, visit);
    return needs;
}

DocumentData::Anchor DocumentData::anchor_kind(pugi::xml_node e) const
{
    const char* name = e.name();
    const size_t n = names->prefix.size();
    if (std::strncmp(name, names->prefix.c_str(), n) != 0) return Anchor::None;
    const std::string_view local(name + n);
    std::string_view range;
    if (const int side = range_side(local, range))
        return range == "commentRange" ? (side == 1 ? Anchor::CommentStart : Anchor::CommentEnd)
                                       : (side == 1 ? Anchor::RangeStart : Anchor::RangeEnd);
    if (local == "footnoteReference") return Anchor::Footnote;
    if (local == "endnoteReference") return Anchor::Endnote;
    if (local == "commentReference") return Anchor::CommentReference;
    return Anchor::None;
}

bool DocumentData::is_control_id(pugi::xml_node e) const
{
    return is(e, names->id) && is(e.parent(), names->sdtPr);
}

DocumentData::Notes* DocumentData::notes_of(Anchor kind)
{
    switch (kind) {
        case Anchor::Footnote:
            return &footnotes;
        case Anchor::Endnote:
            return &endnotes;
        case Anchor::CommentStart:
        case Anchor::CommentEnd:
        case Anchor::CommentReference:
            return &comments;
        default:
            return nullptr;
    }
}

bool DocumentData::is_vml_shape_id(pugi::xml_node e) const
{
    bool found = false;
    for_each_vml_id(e, [&](pugi::xml_attribute) { found = true; });
    return found;
}

bool DocumentData::needs_anchor_ids(pugi::xml_node e) const
{
    if (anchor_kind(e) != Anchor::None || is_control_id(e) || is_vml_shape_id(e)) return true;
    for (pugi::xml_attribute a : e.attributes())
        if (is_paragraph_id(a.name())) return true;
    return false;
}

// Gives a page copy what it must not share with the table it copies: its
// drawings new ids, its ranges (bookmarks, comments, moves, editing
// permissions, revisions of custom XML) new ids and, where they are named,
// names (a range only half inside the copy is left out of it), its paragraphs and
// anchors new paragraph ids, its content controls and VML shapes new ids
// (what names a shape of the copy, an object's ShapeID, a control's
// w:shapeid, a text box's next one, names the new id), and each note
// reference and comment a copy of its note or comment.
void DocumentData::renumber_copy(pugi::xml_node copy, const CopyNeeds& needs)
{
    if (needs.anchors) learn_copy_ids();
    const std::string id = names->prefix + "id", name = names->prefix + "name";
    std::vector<pugi::xml_node> starts, ends;
    std::map<std::string, std::vector<std::pair<pugi::xml_node, Anchor>>> comment_anchors;
    std::map<std::string, std::string> shapes;  // old VML id → new
    std::vector<pugi::xml_attribute> shape_references;
    std::vector<pugi::xml_node> text_boxes;
    const auto visit = [&](pugi::xml_node e) {
        if (needs.drawings && is_docpr(e)) {
            pugi::xml_attribute docpr = e.attribute("id");
            if (!docpr) docpr = e.append_attribute("id");
            docpr = take_docpr_id();
            return true;
        }
        if (!needs.anchors) return true;
        for (pugi::xml_attribute a : e.attributes()) {
            const char* attribute = a.name();
            if (is_paragraph_id(attribute))
                a.set_value(take_paragraph_id().c_str());
            else if (std::strcmp(attribute, "ShapeID") == 0 || local_name_is(attribute, "shapeid"))
                shape_references.push_back(a);
        }
        for_each_vml_id(e, [&](pugi::xml_attribute a) {
            std::string& fresh = shapes[a.value()];
            if (fresh.empty()) fresh = take_vml_id(a.value());
            a.set_value(fresh.c_str());
        });
        if (local_name_is(e.name(), "textbox") && std::strstr(e.attribute("style").value(), "mso-next-textbox"))
            text_boxes.push_back(e);
        const Anchor kind = anchor_kind(e);
        // The cells of the copy that hold markers are known as such, as
        // those of the table it copies.
        if (kind != Anchor::None && kind != Anchor::Footnote && kind != Anchor::Endnote) note_marked_cells(e);
        switch (kind) {
            case Anchor::None:
                if (is_control_id(e)) {
                    pugi::xml_attribute val = e.attribute(names->val.c_str());
                    if (!val) val = e.append_attribute(names->val.c_str());
                    val.set_value(take_control_id().c_str());
                }
                break;
            case Anchor::RangeStart:
                starts.push_back(e);
                break;
            case Anchor::RangeEnd:
                ends.push_back(e);
                break;
            case Anchor::Footnote:
            case Anchor::Endnote: {
                pugi::xml_attribute reference = e.attribute(id.c_str());
                const std::string fresh = copy_note(*notes_of(kind), reference.value());
                if (!fresh.empty()) reference.set_value(fresh.c_str());
                break;
            }
            default:
                comment_anchors[e.attribute(id.c_str()).value()].emplace_back(e, kind);
        }
        return true;
    };
    visit(copy);
    walk_below(copy, visit);
    for (pugi::xml_attribute a : shape_references)
        if (const auto found = shapes.find(a.value()); found != shapes.end()) a.set_value(found->second.c_str());
    for (pugi::xml_node box : text_boxes) {
        pugi::xml_attribute style = box.attribute("style");
        QString text = QString::fromUtf8(style.value());
        static const QRegularExpression next(QStringLiteral("(mso-next-textbox\\s*:\\s*#)([^;\\s]+)"));
        const QRegularExpressionMatch m = next.match(text);
        if (!m.hasMatch()) continue;
        if (const auto found = shapes.find(m.captured(2).toStdString()); found != shapes.end()) {
            text.replace(m.capturedStart(2), m.capturedLength(2), QString::fromStdString(found->second));
            style.set_value(text.toUtf8().constData());
        }
    }
    if (!comment_anchors.empty()) renumber_comments(comment_anchors);
    if (!starts.empty() || !ends.empty()) renumber_ranges(starts, ends);
}

// The ranges other than comments that a page copy holds (bookmarks, moves,
// editing permissions, revisions of custom XML), by their starts and ends in
// the copy: a range with both ends in the copy gets a new id, a bookmark a
// new name, a move a new name that both its halves in the copy share; a
// range with only one end in the copy loses it.
void DocumentData::renumber_ranges(const std::vector<pugi::xml_node>& starts, const std::vector<pugi::xml_node>& ends)
{
    const std::string id = names->prefix + "id", name = names->prefix + "name";
    // The kind and the id of a range's end.
    const auto range_of = [&](pugi::xml_node e) {
        std::string_view kind;
        range_side(std::string_view(e.name() + names->prefix.size()), kind);
        return std::string(kind) + ' ' + e.attribute(id.c_str()).value();
    };
    std::map<std::string, int> seen;  // range → 1 start, 2 end, 3 both
    for (const pugi::xml_node& b : starts) seen[range_of(b)] |= 1;
    for (const pugi::xml_node& b : ends) seen[range_of(b)] |= 2;
    std::map<std::string, std::string> new_ids;
    std::map<QString, QString> moves;  // a move's old name → its new one
    for (pugi::xml_node b : starts) {
        const std::string range = range_of(b);
        if (seen[range] != 3 || new_ids.count(range)) {
            b.parent().remove_child(b);
            continue;
        }
        const std::string fresh = std::to_string(take_annotation_id());
        new_ids[range] = fresh;
        b.attribute(id.c_str()).set_value(fresh.c_str());
        pugi::xml_attribute n = b.attribute(name.c_str());
        if (!n) continue;
        const QString old = QString::fromUtf8(n.value());
        QString renamed;
        if (range.rfind("bookmark ", 0) == 0) {
            renamed = take_bookmark_name(old);
        } else {
            QString& move = moves[old];
            if (move.isEmpty()) move = take_bookmark_name(old);
            renamed = move;
        }
        n.set_value(renamed.toUtf8().constData());
    }
    for (pugi::xml_node b : ends) {
        const auto found = new_ids.find(range_of(b));
        if (found == new_ids.end())
            b.parent().remove_child(b);
        else
            b.attribute(id.c_str()).set_value(found->second.c_str());
    }
}

// The comments a page copy anchors (old id → its anchors in the copy): each
// becomes a copy of its own, and its anchors point at it. A range with only
// one end in the copy loses it; a comment missing from the comments part
// keeps its anchors as they are.
void DocumentData::renumber_comments(std::map<std::string, std::vector<std::pair<pugi::xml_node, Anchor>>>& anchors)
{
    const std::string id = names->prefix + "id";
    std::map<std::string, std::string> paragraphs;
    for (auto& [old, list] : anchors) {
        bool start = false, end = false;
        for (const auto& [node, kind] : list) {
            start = start || kind == Anchor::CommentStart;
            end = end || kind == Anchor::CommentEnd;
        }
        if (start != end)
            std::erase_if(list, [&](const std::pair<pugi::xml_node, Anchor>& a) {
                if (a.second == Anchor::CommentReference) return false;
                a.first.parent().remove_child(a.first);
                return true;
            });
        if (list.empty()) continue;
        const std::string fresh = copy_note(comments, old.c_str(), &paragraphs);
        if (fresh.empty()) continue;
        for (const auto& [node, kind] : list) node.attribute(id.c_str()).set_value(fresh.c_str());
    }
    if (!paragraphs.empty()) copy_comment_extensions(paragraphs);
}

// The copies of notes and comments that no reference or anchor of the main
// document names any longer (a written cell took it away) leave their parts,
// and with a comment its extended data.
void DocumentData::drop_unreferenced_copies()
{
    if (footnotes.copies.empty() && endnotes.copies.empty() && comments.copies.empty()) return;
    const std::string id = names->prefix + "id";
    std::map<const Notes*, std::set<std::string>> named;  // the ids each notes part is referred to by
    walk_below(xml, [&](pugi::xml_node e) {
        if (const Notes* notes = notes_of(anchor_kind(e))) named[notes].insert(e.attribute(id.c_str()).value());
        return true;
    });
    std::set<std::string> dropped_paragraphs;
    for (Notes* notes : {&footnotes, &endnotes, &comments}) {
        const std::set<std::string>& used = named[notes];
        if (notes->copies.empty()) continue;
        pugi::xml_node root = notes->part.xml.document_element();
        const std::string note = notes->prefix + notes->element, note_id = notes->prefix + "id";
        for (pugi::xml_node c = root.first_child(); c;) {
            const pugi::xml_node next = c.next_sibling();
            const std::string cid = c.attribute(note_id.c_str()).value();
            if (c.name() == note && notes->copies.count(cid) && !used.count(cid)) {
                if (notes == &comments)
                    walk_below(c, [&](pugi::xml_node e) {
                        for (pugi::xml_attribute a : e.attributes())
                            if (local_name_is(a.name(), "paraId")) dropped_paragraphs.insert(upper(a.value()));
                        return true;
                    });
                notes->copies.erase(cid);
                root.remove_child(c);
                notes->part.changed = true;
            }
            c = next;
        }
    }
    if (dropped_paragraphs.empty() || !comments_extended.loaded) return;
    pugi::xml_node root = comments_extended.xml.document_element();
    const std::string entry = comments_extended_prefix + "commentEx", para = comments_extended_prefix + "paraId";
    for (pugi::xml_node c = root.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (c.name() == entry && dropped_paragraphs.count(upper(c.attribute(para.c_str()).value()))) {
            root.remove_child(c);
            comments_extended.changed = true;
        }
        c = next;
    }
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
    // What the table holds is learnt once, while it does not change: a
    // copy is walked only for what it holds.
    if (d_->profiled_table != source.element() || d_->profiled_at != d_->content_edits) {
        d_->profiled_needs = d_->copy_needs(pugi::xml_node(source.element()));
        d_->profiled_table = source.element();
        d_->profiled_at = d_->content_edits;
    }
    if (d_->profiled_needs.drawings || d_->profiled_needs.anchors) d_->renumber_copy(copy, d_->profiled_needs);
    pugi::xml_node after = copy.next_sibling();
    while (after && after.type() != pugi::node_element) after = after.next_sibling();
    if (!after || d_->is(after, n.sectPr)) add_new(n.p.c_str());
    d_->changed = true;
    return Table(d_.get(), copy.internal_object());
}

}  // namespace word
