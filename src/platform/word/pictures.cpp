// Pictures: the size of a picture file, a picture placed in a cell, and what
// its first placement adds to the package (the media part, its relationship
// and its content type).
#include "platform/word/document_data.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

namespace word {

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

namespace {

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
    const std::string folder = folder_of(main_part.toStdString());
    const std::string rels_name = main_relationships_name();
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

std::optional<QSizeF> picture_size(const QString& path)
{
    const Result<Picture> picture = read_picture(path);
    if (!picture) return std::nullopt;
    return points_of(picture->image);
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
    doc_->keep_only(tc, np, doc_->reaching_markers(tc).get());
    doc_->changed = true;
    return {};
}

}  // namespace word
