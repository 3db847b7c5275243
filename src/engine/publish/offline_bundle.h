// One script that carries the book's description files, for a published book opened straight
// from disk, where the browser refuses the viewer's requests for them.
#pragma once

#include <QString>

// Relative paths (below the files folder) of the files the viewer reads with requests and that
// the bundle carries: the style archive, the navigation template, the contents, the search text, the page links and
// words, the mobile description and every language's viewer texts that exist below filesFolder.
QStringList OfflineBundleFiles(const QString &filesFolder);
// Writes filesFolder + "bookdata.js": window.TovexBookData maps each of OfflineBundleFiles to its
// bytes in base64. Throws TovexError when it cannot be written.
void WriteOfflineBundle(const QString &filesFolder);
