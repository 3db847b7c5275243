// The maker's home-page address, set when the program is built (TOVEX_MAKER_ADDRESS); empty when the
// build names none, and then new books carry no title link, the about box shows none and there is
// no update server.
#pragma once

#include <QString>

// The address as text, without a scheme ("www.example.org"); empty for none.
QString HomePageText();
// The address as a link ("http://www.example.org"); empty for none.
QString HomePageUrl();

// The update server: the update check fetches "/download/update.ini" and "/download/whatsnew.xml"
// below it and sends the user to "/download/tovex-std.exe" there for the installer. Empty for none.
QString UpdateServerUrl();
