/*
 * Derives the home-page text, the link and the update server from the build-time maker address.
 */
#include "model/home_page.h"

#include <QRegularExpression>

namespace {

QString makerAddress()
{
    return QStringLiteral(TOVEX_MAKER_ADDRESS).trimmed();
}

} // namespace

QString HomePageText()
{
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
    QString text = makerAddress();
    return text.remove(scheme);
}

QString HomePageUrl()
{
    const QString address = makerAddress();
    if (address.isEmpty() || address.contains(QStringLiteral("://")))
        return address;
    return QStringLiteral("http://") + address;
}

QString UpdateServerUrl()
{
    return HomePageUrl();
}
