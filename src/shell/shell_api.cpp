#include "shell/shell_api.h"

#include <QMetaObject>

QString operation_text(QObject* window, const char* operation)
{
    QString text;
    if (!window) return text;
    // A window without the operation leaves the text empty.
    if (window->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(
            (QByteArray(operation) + "()").constData())) < 0)
        return text;
    QMetaObject::invokeMethod(window, operation, Qt::DirectConnection, Q_RETURN_ARG(QString, text));
    return text;
}
