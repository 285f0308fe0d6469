// Word documents (.docx): open a package, walk the tables of its body, read
// and write the text of their cells, and save the result under a new name.
//
// The document is read into memory when it is opened; the file is not held
// open afterwards. Saving writes a new package in which every part but the
// changed main document is copied unchanged. Errors come back as values.
#pragma once

#include <QByteArray>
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

    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static Status failed(QString text) { return {text.isEmpty() ? QStringLiteral("failed") : std::move(text)}; }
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

// One cell of a table. A handle: it stays valid as long as its document
// lives and the cell is not removed.
class Cell {
public:
    // The text as Word's Range.Text gives it: the texts of the cell's
    // paragraphs joined by "\r", followed by the end-of-cell mark "\r\a".
    QString text() const;
    // Replaces the content by one paragraph holding text. The paragraph keeps
    // the properties of the cell's first paragraph and its text those of the
    // cell's first run. A tab becomes a tab, a line feed a line break.
    void set_text(const QString& text);

    // The cell's element (w:tc), for the layers built over this one.
    pugi::xml_node_struct* element() const { return node_; }

private:
    friend class Table;
    Cell(DocumentData* doc, pugi::xml_node_struct* node) : doc_(doc), node_(node) {}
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
    // Opens a .docx. Fails when the file cannot be read, is not a zip package,
    // or holds no main document.
    static Result<Document> open(const QString& path);

    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // The path the document was opened from.
    QString source_path() const;

    // The tables at the top level of the body, in document order.
    std::vector<Table> tables() const;

    // Writes the document under path: into a temporary file beside it, then
    // renamed into place. Every part but the main document is copied as it
    // was. Refused when path is the file the document was opened from.
    Status save_as(const QString& path) const;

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
