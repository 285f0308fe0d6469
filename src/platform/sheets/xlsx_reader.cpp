#include "platform/sheets/xlsx_reader.h"

#include "platform/package/xml_chars.h"
#include "platform/sheets/number_format.h"
#include "platform/sheets/workbook_crypto.h"
#include "platform/sheets/xml_pull.h"

#include <QFile>

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>

namespace xlsx_reader {

namespace {

// A compound file, as an encrypted workbook (or an .xls one) is stored.
constexpr char kCompoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

using xml_pull::XmlPull;

// The name of an element without its prefix (xml_pull::local_name).
std::string_view local_name(const pugi::xml_node& n)
{
    return xml_pull::local_name(std::string_view(n.name()));
}

// The first child element of that name, and all of them.
pugi::xml_node el(const pugi::xml_node& parent, std::string_view name)
{
    for (const pugi::xml_node& n : parent.children())
        if (local_name(n) == name) return n;
    return pugi::xml_node();
}

std::vector<pugi::xml_node> els(const pugi::xml_node& parent, std::string_view name)
{
    std::vector<pugi::xml_node> out;
    for (const pugi::xml_node& n : parent.children())
        if (local_name(n) == name) out.push_back(n);
    return out;
}

QString part_name(const std::string& part)
{
    return QString::fromStdString(part);
}

QString not_xml(const std::string& part, const QString& why)
{
    return QStringLiteral("部件“%1”不是格式正确的XML（%2），文件已损坏").arg(part_name(part), why);
}

// What the XML library found wrong in a part, in the program's words.
QString xml_fault(pugi::xml_parse_status status)
{
    switch (status) {
        case pugi::status_no_document_element:
            return QStringLiteral("没有文档元素");
        case pugi::status_unrecognized_tag:
            return QStringLiteral("标记无法识别");
        case pugi::status_bad_pi:
            return QStringLiteral("文档声明或处理指令有误");
        case pugi::status_bad_comment:
            return QStringLiteral("注释有误");
        case pugi::status_bad_cdata:
            return QStringLiteral("字符数据段有误");
        case pugi::status_bad_doctype:
            return QStringLiteral("文档类型声明有误");
        case pugi::status_bad_pcdata:
            return QStringLiteral("文本有误");
        case pugi::status_bad_start_element:
            return QStringLiteral("开始标记有误");
        case pugi::status_bad_attribute:
            return QStringLiteral("属性有误");
        case pugi::status_bad_end_element:
            return QStringLiteral("结束标记有误");
        case pugi::status_end_element_mismatch:
            return QStringLiteral("元素的开始标记与结束标记不成对");
        case pugi::status_out_of_memory:
            return QStringLiteral("内存不足");
        default:
            return QStringLiteral("无法解析");
    }
}

// ---------------------------------------------------------------- texts of cells

// Text of a string with the _xHHHH_ escapes of the file format decoded.
QString unescape(std::string_view raw)
{
    QString s = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = QStringView(s).mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// The bytes of a text gathered piece by piece. Past what a cell of
// sheet_grid::kMaxCellChars can take in any spelling (seven bytes stand for
// one character at most, as "_xHHHH_"), the pieces are only counted, so that
// a text too long is refused without being held.
class Gathered {
public:
    static constexpr std::size_t kMaxBytes = std::size_t(7) * sheet_grid::kMaxCellChars + 64;

    void clear()
    {
        bytes_.clear();
        over_ = 0;
    }
    void add(std::string_view piece)
    {
        if (over_ == 0 && bytes_.size() + piece.size() <= kMaxBytes) {
            bytes_.append(piece);
            return;
        }
        if (over_ == 0) over_ = characters(bytes_);
        over_ += characters(piece);
    }
    // The text, or nullopt with why set when it is too long.
    std::optional<QString> text(QString& why) const
    {
        if (over_ > 0) {
            why = QStringLiteral("单元格有%1个字符，超过%2个").arg(over_).arg(sheet_grid::kMaxCellChars);
            return std::nullopt;
        }
        QString t = unescape(bytes_);
        why = sheet_grid::overlong(t);
        if (!why.isEmpty()) return std::nullopt;
        return t;
    }
    std::string_view bytes() const { return bytes_; }
    bool empty() const { return bytes_.empty() && over_ == 0; }
    // Whether it holds nothing but XML blanks.
    bool blank() const { return over_ == 0 && bytes_.find_first_not_of(" \t\r\n") == std::string::npos; }

private:
    // The UTF-16 characters UTF-8 bytes make.
    static qint64 characters(std::string_view s)
    {
        qint64 n = 0;
        for (const char ch : s) {
            const unsigned char b = static_cast<unsigned char>(ch);
            if ((b & 0xC0) != 0x80) ++n;
            if (b >= 0xF0) ++n;
        }
        return n;
    }
    std::string bytes_;
    qint64 over_ = 0;
};

// Which <t> of a string (an <si> or an <is>) hold its text: its own, and the
// first of each run (<r>). A phonetic run (<rPh>) holds a reading of the text,
// and the phonetic properties (<phoneticPr>) how to show it; neither is part
// of the text. Told each element that starts one or two levels below the
// string, in order, from the string's start on.
class StringText {
public:
    void start_string() { in_run_ = false; }
    // Whether the element of that name, starting so many levels below the string, is a <t> of its text.
    bool starts(int below, std::string_view name)
    {
        if (below == 1) {
            in_run_ = name == "r";
            return name == "t";
        }
        if (below != 2 || !in_run_ || name != "t") return false;
        in_run_ = false;
        return true;
    }

private:
    bool in_run_ = false;  // inside a run whose <t> has not come yet
};

// ---------------------------------------------------------------- numbers and references

// s without the XML blanks around it.
std::string_view xml_trimmed(std::string_view s)
{
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string_view::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// A whole decimal number of at most 18 digits (XML blanks around it allowed);
// nullopt for anything else.
std::optional<qint64> whole_number(std::string_view s)
{
    s = xml_trimmed(s);
    if (s.empty() || s.size() > 18) return std::nullopt;
    qint64 v = 0;
    for (const char ch : s) {
        if (ch < '0' || ch > '9') return std::nullopt;
        v = v * 10 + (ch - '0');
    }
    return v;
}

// A cell reference "B7": its column (from 1) and row (from 1), each as
// written however large; nullopt when it is no reference. Its letters are
// read in either case ("b7"), as some writers give them.
struct Ref {
    qint64 column = 0, row = 0;
};

std::optional<Ref> parse_ref(std::string_view ref)
{
    Ref out;
    std::size_t i = 0;
    for (; i < ref.size(); ++i) {
        const char letter = ref[i] >= 'a' && ref[i] <= 'z' ? char(ref[i] - 'a' + 'A') : ref[i];
        if (letter < 'A' || letter > 'Z') break;
        if (i >= 12) return std::nullopt;
        out.column = out.column * 26 + (letter - 'A' + 1);
    }
    if (i == 0) return std::nullopt;
    const std::optional<qint64> row = whole_number(ref.substr(i));
    if (!row || *row < 1 || ref.substr(i).find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
    out.row = *row;
    return out;
}

QString view_text(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// ---------------------------------------------------------------- parts and relationships

// A part's path from a relationship target, seen from the folder of the part
// that names it.
std::string resolve(const std::string& folder, const std::string& target)
{
    std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    // Folds "a/../b" and "./" as a package path does.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::string piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (piece == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!piece.empty() && piece != ".") {
            parts.push_back(piece);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string folder_of(const std::string& part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string rels_of(const std::string& part)
{
    return folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
}

bool ends_with(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

struct Workbook::Data {
    std::unique_ptr<package::Reader> reader;
    std::vector<std::string> sheet_parts;
    QStringList shared;
    std::vector<number_format::Format> formats;  // what each cell format (the s of a cell) shows of a number
    bool base1904 = false;
};

Workbook::~Workbook() = default;

namespace {

struct Xml {
    pugi::xml_document doc;
    QString error;
};

// The part of that name: the part named so exactly, else one whose name
// differs in letter case alone, as the package format compares part names.
std::optional<qint64> find_part(const package::Reader& r, const std::string& part)
{
    if (const std::optional<qint64> exact = r.find(part)) return exact;
    return r.find(part, true);
}

// Reads and parses one small part whole; error names the part.
Xml parse_part(package::Reader& r, const std::string& part, bool required = true)
{
    Xml x;
    const std::optional<qint64> i = find_part(r, part);
    if (!i) {
        if (required) x.error = QStringLiteral("缺少部件“%1”").arg(part_name(part));
        return x;
    }
    const package::Part p = r.read(*i);
    if (!p) {
        x.error = p.error;
        return x;
    }
    if (const std::optional<xml_chars::Forbidden> bad =
            xml_chars::first_forbidden(std::string_view(p.bytes.constData(), std::size_t(p.bytes.size())))) {
        x.error = not_xml(part, xml_chars::told(*bad));
        return x;
    }
    const pugi::xml_parse_result res = x.doc.load_buffer(p.bytes.constData(), std::size_t(p.bytes.size()),
                                                         pugi::parse_default | pugi::parse_ws_pcdata);
    if (!res) x.error = not_xml(part, QStringLiteral("%1，第%2字节").arg(xml_fault(res.status)).arg(res.offset));
    return x;
}

// A big part opened to be read as it unpacks; error names the part.
std::unique_ptr<package::Reader::Stream> open_stream(package::Reader& r, const std::string& part, QString& error)
{
    const std::optional<qint64> i = find_part(r, part);
    if (!i) {
        error = QStringLiteral("缺少部件“%1”").arg(part_name(part));
        return nullptr;
    }
    return r.stream(*i, error);
}

// The relationships of a part: id → (type, target part).
std::map<std::string, std::pair<std::string, std::string>> relationships(const Xml& rels, const std::string& of)
{
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (const pugi::xml_node& rel : els(el(rels.doc, "Relationships"), "Relationship")) {
        if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
        out[rel.attribute("Id").value()] = {rel.attribute("Type").value(),
                                            resolve(folder_of(of), rel.attribute("Target").value())};
    }
    return out;
}

// The texts of the shared strings part, read as it unpacks: each <si> its
// <t>, or the <t> of its runs; phonetic runs are no part of it.
QString read_shared_strings(package::Reader& r, const std::string& part, QStringList& out)
{
    QString error;
    const std::unique_ptr<package::Reader::Stream> in = open_stream(r, part, error);
    if (!in) return error;
    XmlPull xml(*in);
    bool root = false, in_si = false;
    int gather_depth = -1;  // the depth of the <t> whose text is gathered
    StringText string_text;
    Gathered item;
    qint64 chars = 0;
    for (;;) {
        const XmlPull::Event e = xml.next();
        if (e == XmlPull::Failed) return xml.read_failed() ? xml.error() : not_xml(part, xml.error());
        if (e == XmlPull::Done) return QString();
        const int depth = xml.depth();
        if (e == XmlPull::Start) {
            const std::string_view name = xml.name();
            if (depth == 1) {
                root = name == "sst";
            } else if (!root) {
            } else if (depth == 2) {
                in_si = name == "si";
                item.clear();
                string_text.start_string();
            } else if (in_si && (depth == 3 || depth == 4) && string_text.starts(depth - 2, name)) {
                gather_depth = depth;
            }
        } else if (e == XmlPull::Text) {
            if (depth == gather_depth) item.add(xml.text());
        } else if (e == XmlPull::End) {
            if (depth < gather_depth) gather_depth = -1;
            if (root && depth == 1 && xml.name() == "si") {
                QString why;
                std::optional<QString> text = item.text(why);
                if (!text) return QStringLiteral("第%1个共享字符串：%2").arg(out.size() + 1).arg(why);
                if (out.size() >= sheet_grid::kMaxCells) return sheet_grid::too_many_cells();
                chars += text->size();
                if (chars > sheet_grid::kMaxTableChars) return sheet_grid::too_much_shared_text();
                out << std::move(*text);
            }
        }
    }
}

}  // namespace

Workbook::Opened Workbook::open(const QString& path, package::Limits limits, workbook_crypto::Keys* keys)
{
    auto fail = [&](const QString& what) {
        return Opened{nullptr, sheet_grid::error_text(path, QString(), QString(), what)};
    };
    try {
        std::unique_ptr<package::Source> decrypted;
        {
            QFile f(path);
            const QByteArray signature(kCompoundFile, 8);
            const QByteArray start = f.open(QIODevice::ReadOnly) ? f.peek(8) : QByteArray();
            if (!start.isEmpty() && signature.startsWith(start)) {
                // An encrypted workbook is a compound file holding the package
                // encrypted, as its directory tells; a workbook of the .xls
                // format is one too.
                const workbook_crypto::Held held = workbook_crypto::held_by(path);
                if (held.holding == workbook_crypto::Holding::Cut)
                    return fail(QStringLiteral("文件不完整或已损坏（%1）").arg(held.what));
                if (held.holding == workbook_crypto::Holding::Damaged) return fail(held.what);
                if (held.holding == workbook_crypto::Holding::Xls)
                    return fail(QStringLiteral("不是.xlsx工作簿，而是按.xls工作簿的格式保存的文件"));
                workbook_crypto::Unlocked unlocked = workbook_crypto::unlock(path, keys);
                if (unlocked.refusal == workbook_crypto::Refusal::Cut)
                    return fail(QStringLiteral("文件不完整或已损坏（%1）").arg(unlocked.what));
                if (unlocked.refusal == workbook_crypto::Refusal::Damaged)
                    return fail(QStringLiteral("加密的工作簿已损坏（%1）").arg(unlocked.what));
                if (!unlocked.package) return fail(QStringLiteral("工作簿已用密码加密，无法读取"));
                decrypted = std::move(unlocked.package);
            }
        }
        const bool was_encrypted = bool(decrypted);
        package::Reader::Opened opened = decrypted ? package::Reader::open_source(std::move(decrypted), limits)
                                                   : package::Reader::open(path, limits);
        if (!opened.reader) {
            // A zip package that lacks its directory at the end was cut
            // short, and so was an encrypted one that cannot be read: told
            // alike, by the zip reader's cause.
            QFile f(path);
            if (was_encrypted || (f.open(QIODevice::ReadOnly) && f.peek(4) == QByteArray("PK\x03\x04")))
                return fail(QStringLiteral("文件不完整或已损坏（%1）")
                                .arg(opened.cause.isEmpty() ? opened.error : opened.cause));
            return fail(opened.error);
        }
        package::Reader& r = *opened.reader;

        std::unique_ptr<Workbook> wb(new Workbook);
        wb->path_ = path;
        wb->d_ = std::make_unique<Data>();

        // The workbook part: named by the package's relationships, else in its usual place.
        std::string workbook_part = "xl/workbook.xml";
        {
            const Xml rels = parse_part(r, "_rels/.rels", false);
            if (!rels.error.isEmpty()) return fail(rels.error);
            for (const auto& [id, rel] : relationships(rels, ""))
                if (ends_with(rel.first, "/officeDocument")) workbook_part = rel.second;
        }
        const Xml workbook = parse_part(r, workbook_part);
        if (!workbook.error.isEmpty()) return fail(workbook.error);
        const Xml wb_rels = parse_part(r, rels_of(workbook_part));
        if (!wb_rels.error.isEmpty()) return fail(wb_rels.error);
        const auto rels = relationships(wb_rels, workbook_part);

        const pugi::xml_node root = el(workbook.doc, "workbook");
        if (!root) return fail(QStringLiteral("部件“%1”中没有工作簿").arg(part_name(workbook_part)));
        const std::string_view date1904 = el(root, "workbookPr").attribute("date1904").value();
        wb->d_->base1904 = date1904 == "1" || date1904 == "true";
        for (const pugi::xml_node& sheet : els(el(root, "sheets"), "sheet")) {
            const QString name = QString::fromUtf8(sheet.attribute("name").value());
            // The relationship id, under whatever prefix the file gives its
            // namespace; a sheet without one (a macro sheet) has no part to read.
            std::string id;
            for (const pugi::xml_attribute& a : sheet.attributes())
                if (ends_with(a.name(), ":id")) id = a.value();
            if (id.empty()) continue;
            const auto it = rels.find(id);
            if (it == rels.end()) return fail(QStringLiteral("工作表“%1”没有对应的部件").arg(name));
            wb->names_ << name;
            wb->d_->sheet_parts.push_back(it->second.second);
        }

        // The shared strings and the styles are read where the package holds
        // them; named but missing, they read as none (the office programs
        // read such a workbook too), and a cell that needs one is refused.
        for (const auto& [id, rel] : rels) {
            const bool optional = ends_with(rel.first, "/sharedStrings") || ends_with(rel.first, "/styles");
            if (optional && !find_part(r, rel.second)) continue;
            if (ends_with(rel.first, "/sharedStrings")) {
                const QString error = read_shared_strings(r, rel.second, wb->d_->shared);
                if (!error.isEmpty()) return fail(error);
            } else if (ends_with(rel.first, "/styles")) {
                const Xml styles = parse_part(r, rel.second);
                if (!styles.error.isEmpty()) return fail(styles.error);
                const pugi::xml_node ss = el(styles.doc, "styleSheet");
                std::map<int, std::string_view> codes;
                for (const pugi::xml_node& f : els(el(ss, "numFmts"), "numFmt"))
                    codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
                // A code the workbook names for a number decides over its
                // built-in meaning; a workbook names no code page, and its
                // built-in formats are those of a Chinese one.
                for (const pugi::xml_node& xf : els(el(ss, "cellXfs"), "xf")) {
                    const int id = xf.attribute("numFmtId").as_int();
                    const auto code = codes.find(id);
                    wb->d_->formats.push_back(number_format::format_of(
                        id, code == codes.end() ? std::nullopt : std::optional<std::string_view>(code->second)));
                }
            }
        }
        wb->d_->reader = std::move(opened.reader);
        return {std::move(wb), QString()};
    } catch (const std::bad_alloc&) {
        return fail(sheet_grid::no_memory());
    } catch (const std::length_error&) {
        return fail(sheet_grid::no_memory());
    }
}

namespace {

// The grid of a sheet, built as its rows come: the first row that holds a
// cell is the header, every later one that holds a first value a record.
// The characters held, the header's and the row's at hand among them, are
// counted as each cell comes: a sheet can show one long shared string in
// every cell, which its file holds once but the grid as often as it is shown.
//
// A writer may give a row's cells in several <row> elements of its number
// (one for each cell), in any order: the cells of all of them belong to that
// row, and where two give one cell, the later value holds, as LibreOffice
// shows such a sheet. Elements of one number that follow each other are
// joined as they come. Read in order, a row is built once a later one
// begins; an element whose number lies before the row at hand cannot be
// built so, and the sheet is then read again scattered: every element's
// cells are kept as they come and put in order of their rows at the end.
struct GridBuilder {
    sheet_grid::Grid& grid;
    bool scattered = false;
    std::vector<std::pair<int, QString>> row_cells = {};  // of the pending row, as they came
    int pending = -1;                                     // the row (from 0) whose cells row_cells holds
    bool joined = false;                                  // whether several elements gave them
    int first = -1, last = -1;
    int width = 0;
    qint64 header_chars = 0, row_chars = 0;
    // Read scattered: the cells of each element (one record each), the
    // element's row, the column of every cell, and where each element's
    // cells end.
    sheet_grid::Records store = {};
    std::vector<int> element_rows = {};
    std::vector<int> cell_columns = {};
    std::vector<quint32> element_ends = {};

    // Begins the sheet anew, to be read scattered.
    void read_scattered()
    {
        grid = sheet_grid::Grid();
        row_cells.clear();
        pending = first = last = -1;
        joined = false;
        width = 0;
        header_chars = row_chars = 0;
        scattered = true;
    }

    // An element of the row (from 0) begins; false when, read in order, it
    // lies before the row at hand.
    bool start_row(int row)
    {
        if (scattered) {
            element_rows.push_back(row);
            return true;
        }
        if (row < pending) return false;
        if (row == pending) {
            joined = true;
            return true;
        }
        end_row();
        pending = row;
        return true;
    }

    void end_element()
    {
        if (!scattered) return;
        store.end_row();
        element_ends.push_back(quint32(cell_columns.size()));
    }

    // Takes a cell of the element at hand; false, taking nothing, when the
    // grid would hold more than sheet_grid::kMaxTableChars characters with it.
    bool add(int column, QString text)
    {
        const qint64 held = scattered ? store.chars() : header_chars + grid.rows.chars() + row_chars;
        if (held + text.size() > sheet_grid::kMaxTableChars) return false;
        width = std::max(width, column + 1);
        if (scattered) {
            store.add(text);
            cell_columns.push_back(column);
            return true;
        }
        row_chars += text.size();
        row_cells.emplace_back(column, std::move(text));
        return true;
    }

    // The sheet's cells have all come.
    void finish()
    {
        if (!scattered) return end_row();
        std::vector<quint32> order(element_rows.size());
        for (std::size_t e = 0; e < order.size(); ++e) order[e] = quint32(e);
        std::stable_sort(order.begin(), order.end(),
                         [&](quint32 a, quint32 b) { return element_rows[a] < element_rows[b]; });
        for (std::size_t i = 0; i < order.size();) {
            pending = element_rows[order[i]];
            joined = true;
            for (; i < order.size() && element_rows[order[i]] == pending; ++i) {
                const quint32 e = order[i];
                const quint32 from = e == 0 ? 0 : element_ends[e - 1];
                for (quint32 k = from; k < element_ends[e]; ++k)
                    row_cells.emplace_back(cell_columns[k], store.at(e, int(k - from)).toString());
            }
            end_row();
        }
        store = sheet_grid::Records();
    }

private:
    // Builds the pending row.
    void end_row()
    {
        const bool several = joined;
        joined = false;
        if (row_cells.empty()) return;
        const int row = pending;
        if (several) {
            // In order of their columns; of the cells of one column, the last to come.
            std::stable_sort(row_cells.begin(), row_cells.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            std::size_t kept = 0;
            row_chars = 0;
            for (std::size_t i = 0; i < row_cells.size(); ++i) {
                if (i + 1 < row_cells.size() && row_cells[i + 1].first == row_cells[i].first) continue;
                if (kept != i) row_cells[kept] = std::move(row_cells[i]);
                row_chars += row_cells[kept++].second.size();
            }
            row_cells.resize(kept);
        }
        if (first < 0) first = row;
        last = row;
        const bool header = first == row;
        if (header) {
            grid.header.resize(row_cells.back().first + 1);
            for (auto& [c, text] : row_cells) grid.header[c] = std::move(text);
            header_chars = row_chars;
        } else if (row_cells.front().first == 0) {
            int next = 0;
            for (const auto& [c, text] : row_cells) {
                for (; next < c; ++next) grid.rows.add(QStringView());
                grid.rows.add(text);
                next = c + 1;
            }
            grid.rows.end_row();
        }
        row_cells.clear();
        row_chars = 0;
    }
};

}  // namespace

sheet_grid::Grid Workbook::read_sheet(int index)
{
    sheet_grid::Grid grid;
    if (index < 0 || index >= names_.size()) {
        grid.error = sheet_grid::error_text(path_, QString(), QString(),
                                            QStringLiteral("工作簿没有第%1张工作表").arg(index + 1));
        return grid;
    }
    const QString sheet = names_[index];
    auto fail = [&](const QString& where, const QString& what) {
        grid = sheet_grid::Grid();
        grid.error = sheet_grid::error_text(path_, sheet, where, what);
        return grid;
    };
    try {
        const std::string& part = d_->sheet_parts[std::size_t(index)];
        GridBuilder built{grid};
        // Read in order, and once more scattered where the rows' order asks it (GridBuilder).
        for (;;) {
            bool again = false;
            QString error;
            const std::unique_ptr<package::Reader::Stream> in = open_stream(*d_->reader, part, error);
            if (!in) return fail(QString(), error);
            XmlPull xml(*in);

            // Where the walk stands: the document element a worksheet, inside its
            // (first) sheetData, a row, a cell.
            bool worksheet = false, sheet_data = false, sheet_data_seen = false, in_row = false, in_cell = false;
            int row = -1;     // the row (from 0) being read
            int column = -1;  // the column (from 0) of the cell before
            qint64 count = 0;
            // The cell being read.
            std::string type, style, ref;
            bool has_ref = false, has_v = false, has_is = false, formula = false;
            bool in_is = false;      // inside the cell's first <is>
            StringText string_text;  // of that <is>
            int gather_depth = -1;
            Gathered value, inline_text;
            Gathered* gathering = nullptr;
            const QString row_where = QStringLiteral("第%1行");

            for (;;) {
                const XmlPull::Event e = xml.next();
                if (e == XmlPull::Failed)
                    return fail(QString(), xml.read_failed() ? xml.error() : not_xml(part, xml.error()));
                if (e == XmlPull::Done) break;
                const int depth = xml.depth();
                if (e == XmlPull::Text) {
                    if (gathering && depth == gather_depth) gathering->add(xml.text());
                    continue;
                }
                const std::string_view name = xml.name();
                if (e == XmlPull::Start) {
                    if (depth == 1) {
                        worksheet = name == "worksheet";
                    } else if (depth == 2) {
                        sheet_data = worksheet && name == "sheetData" && !sheet_data_seen;
                        sheet_data_seen = sheet_data_seen || sheet_data;
                    } else if (depth == 3 && sheet_data && name == "row") {
                        in_row = true;
                        const std::optional<std::string_view> r = xml.attribute("r");
                        qint64 next = row + 1;
                        if (r) {
                            const std::optional<qint64> n = whole_number(*r);
                            if (!n || *n < 1) return fail(QString(), QStringLiteral("行号“%1”无效").arg(view_text(*r)));
                            if (*n > sheet_grid::kMaxRows) return fail(QString(), sheet_grid::too_long(*n));
                            next = *n - 1;
                        }
                        if (next >= sheet_grid::kMaxRows) return fail(QString(), sheet_grid::too_long(next + 1));
                        row = int(next);
                        column = -1;
                        if (!built.start_row(row)) {
                            again = true;
                            break;
                        }
                    } else if (depth == 4 && in_row && name == "c") {
                        in_cell = true;
                        const std::optional<std::string_view> r = xml.attribute("r");
                        has_ref = bool(r);
                        ref = r ? std::string(*r) : std::string();
                        const std::optional<std::string_view> t = xml.attribute("t");
                        type = t ? std::string(*t) : std::string();
                        const std::optional<std::string_view> s = xml.attribute("s");
                        style = s ? std::string(*s) : std::string();
                        has_v = has_is = in_is = formula = false;
                        value.clear();
                        inline_text.clear();
                    } else if (depth == 5 && in_cell) {
                        in_is = false;
                        if (name == "v" && !has_v) {
                            has_v = true;
                            gathering = &value;
                            gather_depth = depth;
                        } else if (name == "f") {
                            formula = true;
                        } else if (name == "is" && !has_is) {
                            has_is = true;
                            in_is = true;
                            string_text.start_string();
                        }
                    } else if ((depth == 6 || depth == 7) && in_cell && in_is && gather_depth < 0 &&
                               string_text.starts(depth - 5, name)) {
                        gathering = &inline_text;
                        gather_depth = depth;
                    }
                    continue;
                }
                // The end of an element: depth is that of its parent now.
                if (gathering && depth < gather_depth) {
                    gathering = nullptr;
                    gather_depth = -1;
                }
                if (depth == 1 && sheet_data && name == "sheetData") {
                    sheet_data = false;
                } else if (depth == 2 && in_row && name == "row") {
                    in_row = false;
                    built.end_element();
                } else if (depth == 3 && in_cell && name == "c") {
                    in_cell = false;
                    int cc = column + 1;
                    if (has_ref) {
                        const std::optional<Ref> at = parse_ref(ref);
                        if (!at)
                            return fail(row_where.arg(row + 1),
                                        QStringLiteral("单元格引用“%1”无效").arg(QString::fromStdString(ref)));
                        if (at->column > sheet_grid::kMaxColumns)
                            return fail(row_where.arg(row + 1), sheet_grid::too_wide(at->column));
                        if (at->row != row + 1)
                            return fail(row_where.arg(row + 1),
                                        QStringLiteral("单元格引用“%1”不在这一行").arg(QString::fromStdString(ref)));
                        if (at->column - 1 <= column)
                            return fail(
                                row_where.arg(row + 1),
                                QStringLiteral("单元格引用“%1”不在前一个单元格之后").arg(QString::fromStdString(ref)));
                        cc = int(at->column - 1);
                    }
                    if (cc >= sheet_grid::kMaxColumns)
                        return fail(row_where.arg(row + 1), sheet_grid::too_wide(cc + 1));
                    column = cc;
                    const QString where = sheet_grid::cell_place(cc, row + 1);

                    // A number, a truth value, an error, a day or a shared string
                    // whose <v> is empty or holds XML blanks alone holds no
                    // value, as one without <v>; a formula's text may be empty,
                    // and an inline string's may be blanks.
                    const bool valued =
                        has_v && (type == "str" || (type == "inlineStr" ? !value.empty() : !value.blank()));
                    QString text;
                    QString why;
                    if (type == "inlineStr" && (has_is || valued)) {
                        // Its text in <is>, or, as LibreOffice 4 wrote it, in <v>.
                        std::optional<QString> t = (has_is ? inline_text : value).text(why);
                        if (!t) return fail(where, why);
                        text = std::move(*t);
                    } else if (type == "inlineStr") {
                        continue;  // no text: no cell
                    } else if (formula && !valued) {
                        return fail(where, QStringLiteral("公式没有保存的结果，请在能计算公式的电子表格程序中"
                                                          "保存该工作簿后再导入"));
                    } else if (!valued) {
                        continue;  // a cell with a format only
                    } else if (type == "s") {
                        const std::optional<qint64> i = whole_number(value.bytes());
                        const QString written = view_text(value.bytes().substr(0, 40));
                        if (!i) return fail(where, QStringLiteral("共享字符串索引“%1”无效，文件已损坏").arg(written));
                        if (*i >= d_->shared.size())
                            return fail(where,
                                        QStringLiteral("共享字符串索引“%1”超出范围（共有%2个共享字符串），文件已损坏")
                                            .arg(written)
                                            .arg(d_->shared.size()));
                        text = d_->shared[qsizetype(*i)];
                    } else if (type == "str" || type == "e") {
                        std::optional<QString> t = value.text(why);
                        if (!t) return fail(where, why);
                        text = std::move(*t);
                    } else if (type == "b") {
                        text = xml_trimmed(value.bytes()) == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    } else if (type == "d") {
                        text = view_text(value.bytes()).left(10);
                    } else {
                        // XML blanks around a number are no part of it; a "+"
                        // may stand before it, as before a double of the schema.
                        const std::string_view raw = xml_trimmed(value.bytes());
                        std::string_view digits = raw;
                        if (digits.size() > 1 && digits[0] == '+' && digits[1] != '+' && digits[1] != '-')
                            digits.remove_prefix(1);
                        double number = 0;
                        const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), number);
                        if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
                            return fail(where,
                                        QStringLiteral("单元格的内容“%1”不是数字").arg(view_text(raw.substr(0, 40))));
                        static const number_format::Format general;
                        const std::optional<qint64> s = whole_number(style);
                        const number_format::Format& format =
                            s && std::size_t(*s) < d_->formats.size() ? d_->formats[std::size_t(*s)] : general;
                        if (const std::optional<std::string>& own = format.texts.of(number)) {
                            text = QString::fromUtf8(own->data(), qsizetype(own->size()));
                        } else {
                            const std::optional<QString> shown =
                                sheet_grid::serial_text(number, format.shows, d_->base1904);
                            text = shown ? *shown : sheet_grid::number_text(number);
                        }
                    }
                    why = sheet_grid::overlong(text);
                    if (!why.isEmpty()) return fail(where, why);
                    if (++count > sheet_grid::kMaxCells) return fail(where, sheet_grid::too_many_cells());
                    if (!built.add(cc, std::move(text))) return fail(where, sheet_grid::too_much_text());
                }
            }
            if (!again) break;
            built.read_scattered();
        }
        built.finish();
        if (built.first < 0) return grid;

        // The used range starts at the first row that holds a cell, as a provider reads it.
        if (qint64(built.last - built.first + 1) * built.width > sheet_grid::kMaxCells)
            return fail(QString(), sheet_grid::too_many_cells());
        grid.header.resize(built.width);
        grid.rows.set_width(built.width);
        return grid;
    } catch (const std::bad_alloc&) {
        return fail(QString(), sheet_grid::no_memory());
    } catch (const std::length_error&) {
        return fail(QString(), sheet_grid::no_memory());
    }
}

}  // namespace xlsx_reader
