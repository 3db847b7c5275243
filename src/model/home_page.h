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

// The update server: the update check fetches "/download/update.ini" and "/download/whatsnew.xml"
// below it and sends the user to "/download/tovex-std.exe" there for the installer.
inline QString UpdateServerUrl()
{
    return QStringLiteral("http://www.tovex.example");
}
