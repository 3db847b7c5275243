#include "pdf_open.h"

#include <QTextStream>

#include <cstdio>

namespace pdfopen {

QByteArray PasswordArgument(const QString &argument)
{
    if (argument == u"-")
        return QTextStream(stdin).readLine().toUtf8();
    return argument.toUtf8();
}

std::unique_ptr<Poppler::Document> OpenDocument(const QString &file, const QByteArray &password, QString &error)
{
    // The password may be the user's or the owner's.
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(file, password, password);
    if (!document) {
        error = QStringLiteral("cannot open %1").arg(file);
        return nullptr;
    }
    if (document->isLocked()) {
        error = QStringLiteral("%1 needs a password").arg(file);
        return nullptr;
    }
    return document;
}

int Fail(const char *tool, int code, const QString &message)
{
    QTextStream(stderr) << tool << ": " << message << Qt::endl;
    return code;
}

} // namespace pdfopen
