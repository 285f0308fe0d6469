// Whether a message the user reads is Chinese: the Latin words it holds
// outside what may stay Latin. Names in quotes (“…”, "…"), a library's own
// cause in brackets (（…）, (…)), cell references (B7, AA10), numbers and the
// names of file formats, units and protocols stay as they are.
#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

namespace user_text {

inline QStringList latin_words(QString text)
{
    static const QRegularExpression quoted(QStringLiteral("“[^”]*”|\"[^\"]*\"|‘[^’]*’"));
    static const QRegularExpression bracketed(QStringLiteral("（[^（）]*）|\\([^()]*\\)"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z][A-Za-z0-9_.+-]*"));
    static const QRegularExpression cell(QStringLiteral("^[A-Z]{1,3}[0-9]+$"));
    static const QSet<QString> kept{
        QStringLiteral("CSV"),   QStringLiteral("XML"),    QStringLiteral("zip"),      QStringLiteral("ZIP"),
        QStringLiteral("xlsx"),  QStringLiteral("xls"),    QStringLiteral("docx"),     QStringLiteral("doc"),
        QStringLiteral("Excel"), QStringLiteral("Word"),   QStringLiteral("BIFF"),     QStringLiteral("BIFF8"),
        QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("UTF-32"),   QStringLiteral("GB18030"),
        QStringLiteral("ANSI"),  QStringLiteral("MB"),     QStringLiteral("KB"),       QStringLiteral("GB"),
        QStringLiteral("SMTP"),  QStringLiteral("TLS"),    QStringLiteral("STARTTLS"), QStringLiteral("SMTPS"),
        QStringLiteral("SSL"),   QStringLiteral("TRUE"),   QStringLiteral("FALSE"),    QStringLiteral("LibreOffice"),
        QStringLiteral("WPS"),   QStringLiteral("Office"),
    };
    // Brackets may nest a quote and a quote a bracket: drop both until none is left.
    for (QString before; before != text;) {
        before = text;
        text.remove(quoted);
        text.remove(bracketed);
    }
    QStringList out;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString w = it.next().captured();
        if (kept.contains(w) || cell.match(w).hasMatch()) continue;
        out << w;
    }
    return out;
}

}  // namespace user_text
