// The document and its parts: a .docx opened (its main document found,
// parsed and checked), the parts read beside it (among them the notes and
// comments parts a page copy draws on), the tables of its body, its parts as
// stored, and the package saved under a new name.
#include "platform/package/compound_directory.h"
#include "platform/package/xml_chars.h"
#include "platform/word/document_data.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <climits>
#include <new>

namespace word {

namespace {

// A character XML forbids in a part (a NUL, a control character, as it
// stands or as a reference) makes the part no well-formed XML: it is told as
// such by its place and code, and never reaches a text of the document.
// A part stored in UTF-16 or UTF-32 is looked at as the text it holds (its
// place then counted in that text's UTF-8 bytes); every other part as it is.
std::optional<QString> forbidden_in(const QByteArray& bytes)
{
    const auto starts = [&bytes](std::initializer_list<unsigned char> head) {
        if (bytes.size() < qsizetype(head.size())) return false;
        qsizetype i = 0;
        for (unsigned char b : head)
            if (static_cast<unsigned char>(bytes[i++]) != b) return false;
        return true;
    };
    std::optional<QStringConverter::Encoding> wide;
    if (starts({0x00, 0x00, 0xFE, 0xFF}) || starts({0x00, 0x00, 0x00, 0x3C}))
        wide = QStringConverter::Utf32BE;
    else if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x3C, 0x00, 0x00, 0x00}))
        wide = QStringConverter::Utf32LE;
    else if (starts({0xFE, 0xFF}) || starts({0x00, 0x3C}))
        wide = QStringConverter::Utf16BE;
    else if (starts({0xFF, 0xFE}) || starts({0x3C, 0x00}))
        wide = QStringConverter::Utf16LE;
    QByteArray decoded;
    if (wide) decoded = QString(QStringDecoder(*wide)(bytes)).toUtf8();
    const QByteArray& text = wide ? decoded : bytes;
    const std::optional<xml_chars::Forbidden> bad =
        xml_chars::first_forbidden(std::string_view(text.constData(), std::size_t(text.size())));
    if (!bad) return std::nullopt;
    return xml_chars::told(*bad);
}

constexpr const char* kMainNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kStrictMainNs = "http://purl.oclc.org/ooxml/wordprocessingml/main";

QString zip_error_text(zip_error_t* e)
{
    return QString::fromUtf8(zip_error_strerror(e));
}

// What an exception that stopped reading or writing says.
QString out_of_memory(const std::exception& e)
{
    return dynamic_cast<const std::bad_alloc*>(&e) ? QStringLiteral("内存不足") : QString::fromUtf8(e.what());
}

// What one walk over a parsed main document tells: the depth of its deepest
// node, counted without recursion (the walk stops once it passes
// kMaxNesting), whether a content control shows its placeholder, and the
// cells that hold a range marker or a comment's reference (told by the local
// names alone, before the document's prefix is known).
struct Surveyed {
    int deepest = 0;
    bool placeholders_shown = false;
    std::unordered_set<pugi::xml_node_struct*> marked_cells;
};
Surveyed survey(pugi::xml_document& xml)
{
    Surveyed seen;
    // The cells around the node, outermost first, and how many of them are
    // known to hold a marker: each cell is noted once, however many markers
    // it holds.
    std::vector<pugi::xml_node_struct*> cells;
    size_t noted = 0;
    pugi::xml_node n = xml.first_child();
    int level = 1;
    while (n) {
        seen.deepest = std::max(seen.deepest, level);
        if (seen.deepest > kMaxNesting) break;
        std::string_view local;
        if (n.type() == pugi::node_element) {
            const char* colon = std::strrchr(n.name(), ':');
            local = colon ? colon + 1 : n.name();
            std::string_view kind;
            if (range_side(local, kind) || local == "commentReference")
                for (; noted < cells.size(); ++noted) seen.marked_cells.insert(cells[noted]);
            if (!seen.placeholders_shown && local == "showingPlcHdr") {
                pugi::xml_attribute val;
                for (pugi::xml_attribute a : n.attributes())
                    if (local_name_is(a.name(), "val")) val = a;
                seen.placeholders_shown = is_on(val);
            }
        }
        if (pugi::xml_node child = n.first_child()) {
            if (local == "tc") cells.push_back(n.internal_object());
            n = child;
            ++level;
            continue;
        }
        while (n != xml && !n.next_sibling()) {
            n = n.parent();
            --level;
            if (!cells.empty() && cells.back() == n.internal_object()) {
                cells.pop_back();
                noted = std::min(noted, cells.size());
            }
        }
        if (n == xml) break;
        n = n.next_sibling();
    }
    return seen;
}

// Whether a compound file holds a package encrypted with a password: its
// EncryptedPackage stream and the EncryptionInfo that tells how to decrypt it.
bool is_encrypted_package(const QString& path)
{
    const std::optional<std::vector<QString>> names = compound_directory::entry_names(path);
    return names && compound_directory::holds(*names, QStringLiteral("EncryptionInfo")) &&
           compound_directory::holds(*names, QStringLiteral("EncryptedPackage"));
}

}  // namespace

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
        if (const std::optional<QString> bad = forbidden_in(bytes.bytes))
            return Status::failed(with_cause(part_text(name) + QStringLiteral("不是有效的XML"), *bad));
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

// The part that the main part's relationships name by the type ending in
// type_tail, loaded into part; false where there is none or it cannot be read.
bool DocumentData::load_related(XmlPart& part, pugi::xml_node relationships, const char* type_tail)
{
    std::string target;
    for (pugi::xml_node rel : relationships.children())
        if (ends_with(rel.attribute("Type").value(), type_tail)) {
            target = rel.attribute("Target").value();
            break;
        }
    if (target.empty() || target.find("..") != std::string::npos ||
        QString::fromStdString(target).contains(QLatin1Char(':')))
        return false;
    const std::string name = target[0] == '/' ? target.substr(1) : folder_of(main_part.toStdString()) + target;
    return bool(load_part(part, name, nullptr));
}

std::string DocumentData::main_relationships_name() const
{
    const std::string main = main_part.toStdString();
    const std::string folder = folder_of(main);
    return folder + "_rels/" + main.substr(folder.size()) + ".rels";
}

// The main part's relationships (none yet: an empty set); null when they
// cannot be read.
pugi::xml_node DocumentData::main_relationships()
{
    if (!load_part(rels, main_relationships_name(), kEmptyRelationships)) return {};
    return rels.xml.document_element();
}

// The notes or comments part that the main part's relationships name by the
// type ending in type_tail, with the highest id of its notes.
void DocumentData::load_notes(Notes& notes, pugi::xml_node relationships, const char* type_tail)
{
    if (!load_related(notes.part, relationships, type_tail)) return;
    const pugi::xml_node root = notes.part.xml.document_element();
    notes.prefix = prefix_of(root.name());
    const std::string note = notes.prefix + notes.element, id = notes.prefix + "id";
    long long highest = 0;
    for (pugi::xml_node c : root.children())
        if (c.name() == note) {
            const long long i = c.attribute(id.c_str()).as_llong(0);
            highest = std::max(highest, i);
            notes.ids.insert(i);
        }
    // Above the highest, where that is within the range Word reads.
    notes.next_id = highest >= 0 && highest < INT_MAX ? highest + 1 : 1;
    collect_paragraph_ids(root, paragraph_ids);
}

bool is_word97_file(const QString& path)
{
    return compound_directory::is_compound_file(path) && !is_encrypted_package(path);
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
    if (const std::optional<QString> bad = forbidden_in(rels.bytes))
        return fail(QStringLiteral("没有主文档：") + part_text(QStringLiteral("_rels/.rels")) +
                    QStringLiteral("不是有效的XML（%1）").arg(*bad));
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
    if (const std::optional<QString> bad = forbidden_in(d.main_bytes))
        return fail(QStringLiteral("主文档") + part_text(d.main_part) +
                    QStringLiteral("不是有效的XML（%1）").arg(*bad));
    const pugi::xml_parse_result parsed =
        d.xml.load_buffer_inplace(d.main_bytes.data(), size_t(d.main_bytes.size()), kParseFlags);
    if (!parsed)
        return fail(QStringLiteral("主文档") + part_text(d.main_part) +
                    QStringLiteral("不是有效的XML（%1，第%2字节）")
                        .arg(QString::fromUtf8(parsed.description()))
                        .arg(parsed.offset + 1));
    Surveyed surveyed = survey(d.xml);
    d.placeholders_shown = surveyed.placeholders_shown;
    d.marked_cells = std::move(surveyed.marked_cells);
    if (surveyed.deepest > kMaxNesting)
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
// pictures, page copies and their notes and comments changed or added (the
// copies of notes and comments that lost their last reference gone first).
// The parts point into the texts held here.
struct SavedParts {
    StringWriter main, rels, types, footnotes, endnotes, comments, comments_extended;
    std::vector<NewPart> parts;

    explicit SavedParts(DocumentData& d)
    {
        d.drop_unreferenced_copies();
        if (d.changed) {
            // Written once: letting the text grow costs far less than counting it first.
            main.text.reserve(size_t(d.main_size) + size_t(d.main_size) / 2);
            save_utf8(d.xml, main);
            parts.push_back({d.main_part.toStdString(), main.text.data(), main.text.size(), true});
        }
        for (auto [part, writer] :
             {std::pair{&d.rels, &rels}, std::pair{&d.types, &types}, std::pair{&d.footnotes.part, &footnotes},
              std::pair{&d.endnotes.part, &endnotes}, std::pair{&d.comments.part, &comments},
              std::pair{&d.comments_extended, &comments_extended}}) {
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
