/*
 * Joins fixed relative names onto AppDir(); the folder results end in "/".
 */
#include "app/ui_paths.h"

#include "common/paths.h"

QString UILanguagesDir()
{
    return AppDir() + QStringLiteral("UILanguages/");
}

QString UILanguageConfigFile()
{
    return UILanguagesDir() + QStringLiteral("UILangCFG.xml");
}

QString SkinDir()
{
    return AppDir() + QStringLiteral("skin/en/");
}
