// Prints the names the program shares with the viewer's and page editor's scripts as JSON: the
// element kinds table and the navigation bar's buttons with whether each shows by default. The
// shared-names test of the scripts (tests/viewer/shared_names.test.mjs) compares them with theirs.
#include "model/element_kinds.h"
#include "storage/nav_template.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main()
{
    QJsonArray kinds;
    for (const TElementKindNames &row : ElementKinds)
        kinds.append(QJsonObject{{QStringLiteral("name"), QLatin1String(row.name)},
                                 {QStringLiteral("className"), QLatin1String(row.className)},
                                 {QStringLiteral("tag"), QLatin1String(row.tag)},
                                 {QStringLiteral("addCall"), QLatin1String(row.addCall)},
                                 {QStringLiteral("tool"), QLatin1String(row.tool)},
                                 {QStringLiteral("drawing"), QLatin1String(row.drawing)}});
    QJsonArray buttons;
    const TXMLData bar;
    for (int i = 0; i < bar.buttons.Count(); ++i)
        buttons.append(QJsonObject{{QStringLiteral("name"), bar.buttons[i]->name},
                                   {QStringLiteral("visible"), bar.buttons[i]->visible}});
    const QByteArray json =
        QJsonDocument(QJsonObject{{QStringLiteral("elementKinds"), kinds}, {QStringLiteral("buttons"), buttons}})
            .toJson();
    std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
    return 0;
}
