// The maker's home-page address, shown as text (no scheme) and used as a link.
#pragma once

#include <QString>

inline QString HomePageText()
{
    return QStringLiteral("www.tovex.example");
}

inline QString HomePageUrl()
{
    return QStringLiteral("http://www.tovex.example");
}
