#include "platform/xlsx_reader.h"

#include "platform/db.h"

#include <QDate>
#include <QFile>

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace xlsx_reader {

namespace {

// A compound file, as an encrypted workbook (or an .xls one) is stored.
constexpr char kCompoundFile[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

// A constant name of the file format: an element's name without the prefix
// a writer may give its namespace ("x:row" is a row).
std::string_view local_name(const pugi::xml_node& n)
{
    const std::string_view name = n.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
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

// Text of a string with the _xHHHH_ escapes of the file format decoded.
QString unescape(const char* raw)
{
    QString s = QString::fromUtf8(raw);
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

// The text of a string item (<si> or <is>): its <t>, or the <t> of its runs;
// phonetic runs are no part of it.
QString item_text(const pugi::xml_node& item)
{
    QString out;
    for (const pugi::xml_node& n : item.children()) {
        const std::string_view name = local_name(n);
        if (name == "t")
            out += unescape(n.text().get());
        else if (name == "r")
            out += unescape(el(n, "t").text().get());
    }
    return out;
}

// Whether a number format shows a date: the built-in date formats, or a
// format code that writes a year or a day.
bool is_date_format(int id, const QString& code)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) return true;
    if (code.isEmpty()) return false;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            quoted = ch != QLatin1Char('"');
        } else if (bracket) {
            bracket = ch != QLatin1Char(']');
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == QLatin1Char('[')) {
            bracket = true;
        } else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) {
            ++i;
        } else if (ch == QLatin1Char(';')) {
            break;  // the first section decides
        } else {
            const QChar l = ch.toLower();
            if (l == QLatin1Char('y') || l == QLatin1Char('d') || l == QLatin1Char('e')) return true;
        }
    }
    return false;
}

// A serial day number as yyyy-mm-dd; nullopt when it is no day.
std::optional<QString> serial_date(double v, bool base1904)
{
    if (!std::isfinite(v) || v < 0 || v >= 2958466) return std::nullopt;
    const qint64 days = qint64(std::floor(v));
    QDate d;
    if (base1904)
        d = QDate(1904, 1, 1).addDays(days);
    else if (days == 60)
        return QStringLiteral("1900-02-29");  // the day the format counts that never was
    else
        d = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// "B7" as row 6 and column 1 (from 0); false when it is no cell reference
// inside the sheet's bounds.
bool parse_ref(std::string_view ref, int& row, int& column)
{
    std::size_t i = 0;
    long col = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z') {
        col = col * 26 + (ref[i] - 'A' + 1);
        if (col > sheet_grid::kMaxColumns) return false;
        ++i;
    }
    if (i == 0 || i == ref.size()) return false;
    long r = 0;
    for (; i < ref.size(); ++i) {
        if (ref[i] < '0' || ref[i] > '9') return false;
        r = r * 10 + (ref[i] - '0');
        if (r > sheet_grid::kMaxRows) return false;
    }
    if (r < 1) return false;
    row = int(r - 1);
    column = int(col - 1);
    return true;
}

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
    std::vector<bool> date_styles;  // per cell format (the s of a cell)
    bool base1904 = false;
};

Workbook::~Workbook() = default;

namespace {

struct Xml {
    pugi::xml_document doc;
    QString error;
};

// Reads and parses one part; error names the part.
Xml parse_part(package::Reader& r, const std::string& part, bool required = true)
{
    Xml x;
    if (!r.find(part)) {
        if (required) x.error = QStringLiteral("the workbook has no part %1").arg(QString::fromStdString(part));
        return x;
    }
    const package::Part p = r.read(part);
    if (!p) {
        x.error = p.error;
        return x;
    }
    const pugi::xml_parse_result res = x.doc.load_buffer(p.bytes.constData(), std::size_t(p.bytes.size()),
                                                         pugi::parse_default | pugi::parse_ws_pcdata);
    if (!res)
        x.error = QStringLiteral("part %1 is no well-formed XML (%2 at byte %3)")
                      .arg(QString::fromStdString(part), QString::fromUtf8(res.description()))
                      .arg(res.offset);
    return x;
}

// The relationships of a part: id → (type, target part).
std::map<std::string, std::pair<std::string, std::string>> relationships(const Xml& rels, const std::string& of)
{
    std::map<std::string, std::pair<std::string, std::string>> out;
    for (const pugi::xml_node& rel : rels.doc.child("Relationships").children("Relationship")) {
        if (std::string_view(rel.attribute("TargetMode").value()) == "External") continue;
        out[rel.attribute("Id").value()] = {rel.attribute("Type").value(),
                                            resolve(folder_of(of), rel.attribute("Target").value())};
    }
    return out;
}

}  // namespace

Workbook::Opened Workbook::open(const QString& path, package::Limits limits)
{
    auto fail = [&](const QString& what) {
        return Opened{nullptr, sheet_grid::error_text(path, QString(), QString(), what)};
    };
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.peek(8) == QByteArray(kCompoundFile, 8)) {
            // An encrypted workbook is a compound file holding the package encrypted.
            const QByteArray head = f.read(qint64(1) << 20);
            const QByteArray mark = QStringLiteral("EncryptedPackage").toUtf8();
            QByteArray utf16;
            for (char ch : mark) utf16 += ch, utf16 += '\0';
            if (head.contains(utf16))
                return fail(QStringLiteral("the workbook is encrypted (protected by a password)"));
            return fail(QStringLiteral("the file is no .xlsx workbook (it is stored as an .xls workbook is)"));
        }
    }
    package::Reader::Opened opened = package::Reader::open(path, limits);
    if (!opened.reader) {
        // A zip package that lacks its directory at the end was cut short.
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && f.peek(4) == QByteArray("PK\x03\x04"))
            return fail(QStringLiteral("the workbook is cut short or damaged (%1)").arg(opened.error));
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
    if (!root) return fail(QStringLiteral("part %1 holds no workbook").arg(QString::fromStdString(workbook_part)));
    const std::string_view date1904 = el(root, "workbookPr").attribute("date1904").value();
    wb->d_->base1904 = date1904 == "1" || date1904 == "true";
    for (const pugi::xml_node& sheet : els(el(root, "sheets"), "sheet")) {
        const QString name = QString::fromUtf8(sheet.attribute("name").value());
        // The relationship id, under whatever prefix the file gives its namespace.
        std::string id;
        for (const pugi::xml_attribute& a : sheet.attributes())
            if (ends_with(a.name(), ":id")) id = a.value();
        const auto it = rels.find(id);
        if (it == rels.end()) return fail(QStringLiteral("sheet \"%1\" names no part of the workbook").arg(name));
        wb->names_ << name;
        wb->d_->sheet_parts.push_back(it->second.second);
    }

    for (const auto& [id, rel] : rels) {
        if (ends_with(rel.first, "/sharedStrings")) {
            const Xml sst = parse_part(r, rel.second);
            if (!sst.error.isEmpty()) return fail(sst.error);
            for (const pugi::xml_node& si : els(el(sst.doc, "sst"), "si")) {
                QString text = item_text(si);
                const QString why = sheet_grid::overlong(text);
                if (!why.isEmpty())
                    return fail(QStringLiteral("shared string %1: %2").arg(wb->d_->shared.size()).arg(why));
                wb->d_->shared << std::move(text);
            }
        } else if (ends_with(rel.first, "/styles")) {
            const Xml styles = parse_part(r, rel.second);
            if (!styles.error.isEmpty()) return fail(styles.error);
            const pugi::xml_node ss = el(styles.doc, "styleSheet");
            std::map<int, QString> codes;
            for (const pugi::xml_node& f : els(el(ss, "numFmts"), "numFmt"))
                codes[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());
            for (const pugi::xml_node& xf : els(el(ss, "cellXfs"), "xf")) {
                const int id = xf.attribute("numFmtId").as_int();
                const auto code = codes.find(id);
                wb->d_->date_styles.push_back(is_date_format(id, code == codes.end() ? QString() : code->second));
            }
        }
    }
    wb->d_->reader = std::move(opened.reader);
    return {std::move(wb), QString()};
}

sheet_grid::Grid Workbook::read_sheet(int index)
{
    sheet_grid::Grid grid;
    if (index < 0 || index >= names_.size()) {
        grid.error = sheet_grid::error_text(path_, QString(), QString(),
                                            QStringLiteral("the workbook has no sheet %1").arg(index + 1));
        return grid;
    }
    const QString sheet = names_[index];
    auto fail = [&](const QString& where, const QString& what) {
        grid = sheet_grid::Grid();
        grid.error = sheet_grid::error_text(path_, sheet, where, what);
        return grid;
    };
    const Xml x = parse_part(*d_->reader, d_->sheet_parts[std::size_t(index)]);
    if (!x.error.isEmpty()) return fail(QString(), x.error);

    // The cells by row; rows and cells without a reference follow the one before.
    std::map<int, std::map<int, QString>> cells;
    int width = 0;
    qint64 count = 0;
    int row = -1;
    for (const pugi::xml_node& r : els(el(el(x.doc, "worksheet"), "sheetData"), "row")) {
        const pugi::xml_attribute rr = r.attribute("r");
        const int next = rr ? rr.as_int() - 1 : row + 1;
        if (next <= row || next >= sheet_grid::kMaxRows)
            return fail(QStringLiteral("row %1").arg(rr ? QString::fromUtf8(rr.value()) : QString::number(next + 1)),
                        QStringLiteral("the row number is out of order or out of bounds"));
        row = next;
        int column = -1;
        for (const pugi::xml_node& c : els(r, "c")) {
            const pugi::xml_attribute ref = c.attribute("r");
            int cr = row, cc = column + 1;
            if (ref && (!parse_ref(ref.value(), cr, cc) || cr != row || cc <= column))
                return fail(QStringLiteral("row %1").arg(row + 1),
                            QStringLiteral("the cell reference %1 is out of order or out of bounds")
                                .arg(QString::fromUtf8(ref.value())));
            if (cc >= sheet_grid::kMaxColumns)
                return fail(QStringLiteral("row %1").arg(row + 1), QStringLiteral("the row is wider than the sheet"));
            column = cc;
            const QString where = QStringLiteral("cell %1%2").arg(sheet_grid::column_letters(cc)).arg(row + 1);

            const std::string_view type = c.attribute("t").value();
            const pugi::xml_node v = el(c, "v");
            const bool formula = bool(el(c, "f"));
            QString text;
            if (type == "inlineStr") {
                text = item_text(el(c, "is"));
            } else if (formula && !v) {
                return fail(where, QStringLiteral("the formula has no stored result (save the workbook in a "
                                                  "spreadsheet program that calculates it)"));
            } else if (!v) {
                continue;  // a cell with a format only
            } else if (type == "s") {
                const long long i = v.text().as_llong(-1);
                if (i < 0 || i >= d_->shared.size())
                    return fail(where, QStringLiteral("the cell names shared string %1, which the workbook lacks")
                                           .arg(QString::fromUtf8(v.text().get())));
                text = d_->shared[qsizetype(i)];
            } else if (type == "str" || type == "e") {
                text = unescape(v.text().get());
            } else if (type == "b") {
                text = std::string_view(v.text().get()) == "1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            } else if (type == "d") {
                text = QString::fromUtf8(v.text().get()).left(10);
            } else {
                const std::string_view raw = v.text().get();
                double number = 0;
                const auto res = std::from_chars(raw.data(), raw.data() + raw.size(), number);
                if (res.ec != std::errc() || res.ptr != raw.data() + raw.size())
                    return fail(where, QStringLiteral("the cell holds \"%1\", which is no number")
                                           .arg(QString::fromUtf8(raw.data(), qsizetype(raw.size()))));
                const int style = c.attribute("s").as_int(0);
                std::optional<QString> date;
                if (style >= 0 && std::size_t(style) < d_->date_styles.size() && d_->date_styles[std::size_t(style)])
                    date = serial_date(number, d_->base1904);
                text = date ? *date : db::shortest_decimal(number);
            }
            const QString why = sheet_grid::overlong(text);
            if (!why.isEmpty()) return fail(where, why);
            if (++count > sheet_grid::kMaxCells)
                return fail(where, QStringLiteral("the sheet holds more than %1 cells").arg(sheet_grid::kMaxCells));
            width = std::max(width, cc + 1);
            cells[row][cc] = std::move(text);
        }
    }
    if (cells.empty()) return grid;

    // The used range starts at the first row that holds a cell, as a provider reads it.
    const int first = cells.begin()->first;
    const int last = cells.rbegin()->first;
    if (qint64(last - first + 1) * width > sheet_grid::kMaxCells)
        return fail(QString(), QStringLiteral("the sheet holds more than %1 cells").arg(sheet_grid::kMaxCells));
    auto row_of = [&](int r) {
        QStringList out;
        out.reserve(width);
        for (int c = 0; c < width; ++c) out.append(QString());
        const auto it = cells.find(r);
        if (it != cells.end())
            for (const auto& [c, text] : it->second) out[c] = text;
        return out;
    };
    grid.header = row_of(first);
    for (auto it = std::next(cells.begin()); it != cells.end(); ++it) {
        // A record without a first value is no record.
        if (!it->second.count(0)) continue;
        grid.rows.push_back(row_of(it->first));
    }
    return grid;
}

}  // namespace xlsx_reader
