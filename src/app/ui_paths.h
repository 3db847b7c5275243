// Folders of the program folder that the user interface reads: languages and skins.
#pragma once

#include <QString>

// AppDir() + "UILanguages/".
QString UILanguagesDir();
// The language configuration: UILanguagesDir() + "UILangCFG.xml".
QString UILanguageConfigFile();
// The skin in use: AppDir() + "skin/en/" (one skin, whatever the user-interface language).
QString SkinDir();
