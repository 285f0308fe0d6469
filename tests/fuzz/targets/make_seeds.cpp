// Writes the documents the word tests build, from the test fixture builders,
// into the folder given: the first corpus of the docx fuzz target, each
// document as a package and its main document alone.
#include "support/docx_fixture.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(dir.path())) return 1;
    const auto body = [](const QString& xml) { return docx::parts_with(docx::document_xml(xml)); };
    const std::pair<const char*, docx::Parts> seeds[] = {
        {"template", body(docx::report_template_body())},
        {"text_kinds", body(docx::text_kinds_body())},
        {"nested_tables",
         body(docx::table(1, {QStringLiteral("<w:tc>") + docx::nested_tables(4) + QStringLiteral("<w:p/></w:tc>")}))},
        {"content_controls",
         body(docx::nested_content_controls(
                  3, docx::table(2, {docx::text_cell(QStringLiteral("a")) + docx::text_cell(QStringLiteral("b"))})) +
              QStringLiteral("<w:customXml>") + docx::table(1, {docx::text_cell(QStringLiteral("c"))}) +
              QStringLiteral("</w:customXml>"))},
        {"empty_body", body(QString())},
    };
    // Each as a package, and its main document alone.
    for (const auto& [name, parts] : seeds) {
        docx::package(dir.filePath(QString::fromUtf8(name) + ".docx"), parts);
        for (const auto& [part, bytes] : parts) {
            if (part != QStringLiteral("word/document.xml")) continue;
            QFile f(dir.filePath(QString::fromUtf8(name) + ".xml"));
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
        }
    }
    return ::testing::Test::HasFailure() ? 1 : 0;
}
