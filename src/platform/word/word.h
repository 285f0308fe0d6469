// Word documents (.docx): open a package, walk the tables of its body, read
// and write the text of their cells, shade them, put pictures into them, merge
// cells of a row, copy a table onto a page of its own, and save the result
// under a new name.
//
// The parts are read through the package reader (platform/package.h), each
// within its limits; the main document is parsed when the document is opened,
// and a main document that nests its elements deeper than any real document
// is refused; the other parts are walked no deeper than that. The file is
// held open while the document lives, and saving writes a new package in
// which every part but the changed ones (the main document, and for pictures
// its relationships, the content types and the new media parts) is copied
// from it unchanged, without being unpacked. Errors come back as values;
// reading and saving let no exception out.
//
// Lengths are points (1/72 inch): Word stores twips (1/20 point) for widths
// and heights and EMU (1/12700 point) for the extent of a picture.
#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pugi {
struct xml_node_struct;
}

namespace word {

// The outcome of an operation without a value: empty error when it worked.
struct Status {
    QString error;
    bool exists = false;  // save_as_new: a file of that name was there already

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static Status failed(QString text) { return {text.isEmpty() ? QStringLiteral("操作失败") : std::move(text)}; }
};

// A value, or the text of what failed.
template <class T>
struct Result {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value; }
    const T& operator*() const { return *value; }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
};

class Document;
struct DocumentData;

// Paragraph alignment (w:jc): Word's wdAlignParagraphLeft 0, Center 1,
// Right 2, Justify 3.
enum class Alignment { Left = 0, Center = 1, Right = 2, Justify = 3 };

// The height a cell reports when its row stores none (no w:trHeight, or one
// of 0): a row of one line of 10.5-point text with Word's default cell
// margins, about 15.6 points, taken as 16.
inline constexpr double kUnstoredRowHeight = 16.0;

// Whether the file is a Word 97-2003 document (.doc, an OLE compound file),
// which this layer cannot open: true for a compound file (by its first eight
// bytes) that holds no encrypted package. A .docx saved with a password is a
// compound file too, holding the package encrypted (its EncryptedPackage and
// EncryptionInfo streams): that is no Word 97-2003 document.
bool is_word97_file(const QString& path);

// The size of a picture file in points, from its pixels and the resolution it
// records (96 dpi when it records none); nullopt when it is no picture this
// layer can place.
std::optional<QSizeF> picture_size(const QString& path);

// One cell of a table. A handle: it stays valid as long as its document
// lives and the cell is not removed.
class Cell {
public:
    // The text as Word's Range.Text gives it: the texts of the cell's
    // paragraphs joined by "\r", followed by the end-of-cell mark "\r\a".
    QString text() const;
    // Replaces the content by one paragraph holding text. The paragraph keeps
    // the properties of the cell's first paragraph, and its text takes those
    // of the cell's first run that holds text; a cell without one (no run, or
    // only empty ones) gives it the formatting of its first paragraph's mark
    // (w:pPr/w:rPr), as a run typed into an empty paragraph in Word takes it.
    // A placeholder of a content control counts as no run, and the text never
    // takes the placeholder's style; written over a placeholder, it takes the
    // formatting the control gives its content (w:sdtPr/w:rPr) where the
    // control gives one. A tab becomes a tab, a line feed a line break. A
    // content control around the cell keeps its properties but loses its data
    // binding, so that what was written shows, and no longer shows its
    // placeholder, so that what was written passes for no placeholder. The
    // markers of ranges that reach out of the cell (bookmarks, comments,
    // moves, editing permissions, revisions of custom XML) stay, around the
    // text, and so does the reference of a comment whose range reaches out
    // of the cell, wherever its ends stand; markers in the cell's properties
    // stay there.
    void set_text(const QString& text);

    // The height of the cell's row (w:trHeight, whatever its rule) and the
    // width of the cell (w:tcW in twips; when it stores none, or a percentage
    // or auto, the grid columns the cell spans), in points. A row that stores
    // no height gives kUnstoredRowHeight.
    double height() const;
    double width() const;

    // Fills the cell's background with a colour number (red + 256 × green +
    // 65536 × blue) as w:shd; other cell properties stay.
    void set_shading(int colour);

    // Replaces the content by one paragraph holding the picture file at
    // width × height points, inline. The paragraph keeps the properties of the
    // cell's first paragraph, and the markers of ranges reaching out of the
    // cell, as set_text keeps them. The file becomes a media part of the
    // package (one part per file however often it is placed). Fails, changing
    // nothing, when the file cannot be read as a picture.
    Status set_picture(const QString& file, double width, double height);

    // The alignment of every paragraph of the cell.
    void set_alignment(Alignment alignment);
    // Space before every paragraph of the cell, in lines (w:beforeLines, in
    // hundredths of a line, with w:before at 12 points a line for programs
    // that read no line units).
    void set_space_before_lines(double lines);

    // The cell's element (w:tc), for the layers built over this one.
    pugi::xml_node_struct* element() const { return node_; }

private:
    friend class Table;
    friend class Row;
    Cell(DocumentData* doc, pugi::xml_node_struct* node) : doc_(doc), node_(node) {}
    // The cell of tc as Table::cell() gives it: none where it continues a
    // vertical merge.
    static std::optional<Cell> addressable(DocumentData* doc, pugi::xml_node_struct* tc);
    DocumentData* doc_;
    pugi::xml_node_struct* node_;
};

// One row of a table. A handle like Cell: it stays valid as long as its
// document lives and its table is not removed.
class Row {
public:
    // The cells of the row as Table::cell(r, c) gives them for c = 1 … its
    // number of cells, read in one pass.
    std::vector<std::optional<Cell>> cells() const;

    // The row's element (w:tr), for the layers built over this one.
    pugi::xml_node_struct* element() const { return node_; }

private:
    friend class Table;
    Row(DocumentData* doc, pugi::xml_node_struct* node) : doc_(doc), node_(node) {}
    DocumentData* doc_;
    pugi::xml_node_struct* node_;
};

// A table of the document. A handle like Cell.
class Table {
public:
    // The number of rows (w:tr).
    int rows() const;
    // The number of columns of the table's grid (w:tblGrid).
    int columns() const;
    // The cell at row r and column c (both from 1), addressed as Word's
    // Table.Cell addresses it: c counts the cells of row r, a cell spanning
    // several grid columns counting once. No cell past the row's last cell,
    // nor where the cell continues a vertical merge from the row above.
    std::optional<Cell> cell(int r, int c) const;
    // The cells of row r (from 1) as cell(r, c) gives them for c = 1 …
    // cells_in_row(r), read in one pass; empty when there is no such row.
    // Finding row r walks the rows before it: a walk over every row takes
    // all_rows().
    std::vector<std::optional<Cell>> row_cells(int r) const;
    // Every row, in order, found in one pass: row r is all_rows()[r - 1].
    std::vector<Row> all_rows() const;
    // The number of cells of row r (from 1) as Word's Row.Cells.Count gives
    // it, a cell spanning several grid columns counting once; 0 when there is
    // no such row.
    int cells_in_row(int r) const;

    // Merges cells c_from … c_to (from 1, as cell() counts them) of row r into
    // the first of them: it spans their grid columns, its width is theirs
    // summed, and the paragraphs of the others follow its own unless they
    // hold no text; the range markers and comment references of those that
    // go, or that stand in those cells beside their paragraphs or in their
    // properties, stay where they stood among the others. Fails, changing nothing,
    // when a cell is missing or takes part in a vertical merge. c_from ==
    // c_to gives that cell unchanged.
    Result<Cell> merge_cells(int r, int c_from, int c_to);

    // The table's element (w:tbl), for the layers built over this one.
    pugi::xml_node_struct* element() const { return node_; }

private:
    friend class Document;
    Table(DocumentData* doc, pugi::xml_node_struct* node) : doc_(doc), node_(node) {}
    DocumentData* doc_;
    pugi::xml_node_struct* node_;
};

class Document {
public:
    // Opens a .docx. Fails when the file cannot be read, is a Word 97-2003
    // document or a document with a password (the error says which: the
    // package of a password-protected document is encrypted in a compound
    // file), is not a zip package or names two parts alike, holds no main
    // document, or a part it reads is cut short or unpacks past its limit.
    static Result<Document> open(const QString& path);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The path the document was opened from.
    QString source_path() const;

    // The tables at the top level of the body, in document order.
    std::vector<Table> tables() const;
    int table_count() const;
    // Table i (from 1); nullopt past the last.
    std::optional<Table> table(int i) const;

    // A deep copy of source appended at the end of the body, on a page of its
    // own: a paragraph holding a page break, an empty paragraph, then the
    // copy, all before the body's section properties. The body never ends
    // with a table: when the copy would be its last block an empty paragraph
    // follows it, and when the body already ends with empty paragraphs after
    // its last table, the new blocks go before them. What the copy would
    // repeat gets its own, above every id of its kind that any part of the
    // package holds: drawing ids, VML shape ids, the ids of ranges
    // (bookmarks, moves, editing permissions, revisions of custom XML) and
    // the names of bookmarks and moves, paragraph and anchor ids,
    // content-control ids, and copies of the notes and comments it anchors
    // (a copied note or comment whose last reference a written cell takes
    // away leaves its part again when the document is saved). A range with
    // only one end in the table is left out of the copy. Range, comment,
    // note and control ids stay within the range Word reads (up to
    // 2^31 − 1), taking free ones below the package's own where those reach
    // its end. Returns the copy.
    Table append_page_copy(const Table& source);

    // Writes the document under path: into a temporary file beside it, then
    // renamed into place. Every part but the main document is copied as it
    // was. Refused when path is the file the document was opened from.
    Status save_as(const QString& path) const;
    // Like save_as, but never replaces a file: the package is written under a
    // temporary name beside path and then linked into place only when no file
    // of that name exists; the temporary file is removed in every case.
    // Status::exists tells that refusal apart.
    Status save_as_new(const QString& path) const;

    // The names of the package's parts (zip entries), in package order.
    std::vector<QString> part_names() const;
    // The stored bytes of a part (uncompressed), as in the opened file.
    Result<QByteArray> part_bytes(const QString& name) const;
    // The name of the main document part ("word/document.xml" as a rule).
    QString main_part_name() const;

private:
    Document();
    std::unique_ptr<DocumentData> d_;
};

}  // namespace word
