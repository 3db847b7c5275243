#include "pdf_open.h"

#include <QTextStream>

#include <iostream>
#include <string>

namespace pdfopen {

QByteArray PasswordArgument(const QString &argument)
{
    if (argument == u"-") {
        // Reads no further than the line: the page converter's serve mode reads its requests from
        // the same input afterwards.
        std::string line;
        std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return QByteArray::fromStdString(line);
    }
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
