#include "storage/nav_template.h"

#include "common/xml_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(NavTemplate, DefaultFileHasTheSevenPartsAndNineteenButtons)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("toolbardata.xml"));
    FreeNavTemplate();
    ASSERT_TRUE(SaveNavTemplate(file)) << "creates the template first";
    ASSERT_NE(NavTemplate(), nullptr);

    pugi::xml_document doc;
    LoadXmlDocument(doc, file);
    pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), "template");
    std::vector<std::string> parts;
    for (pugi::xml_node part : root.children())
        parts.emplace_back(part.name());
    EXPECT_EQ(parts,
              (std::vector<std::string>{"logo", "title", "pagenum", "language", "searchbox", "buttons", "zoombar"}));

    pugi::xml_node logo = root.child("logo");
    EXPECT_STREQ(logo.first_child().name(), "visible");
    EXPECT_STREQ(logo.child_value("visible"), "false");
    EXPECT_STREQ(logo.child_value("filename"), "");
    EXPECT_STREQ(logo.child_value("url"), "");
    EXPECT_STREQ(root.child("zoombar").child_value("visible"), "false");

    const std::set<std::string> hidden = {"download", "mute", "exitfullscreen", "stop"};
    int index = 0;
    for (pugi::xml_node button : root.child("buttons").children()) {
        ASSERT_LT(index, 19);
        EXPECT_STREQ(button.name(), "button");
        const std::string name = NavButtonNames[index];
        EXPECT_EQ(button.child_value("name"), name);
        EXPECT_EQ(button.child_value("filename"), "res/navbtn/" + name + ".swf");
        EXPECT_STREQ(button.child_value("visible"), hidden.count(name) ? "false" : "true") << name;
        std::vector<std::string> fields;
        for (pugi::xml_node f : button.children())
            fields.emplace_back(f.name());
        EXPECT_EQ(fields, (std::vector<std::string>{"visible", "filename", "name", "width", "height"}));
        ++index;
    }
    EXPECT_EQ(index, 19);
    EXPECT_TRUE(FreeNavTemplate());
    EXPECT_EQ(NavTemplate(), nullptr);
}

TEST(NavTemplate, AutoplaySwapsPlayAndStop)
{
    TXMLData data;
    data.SetAutoplay(true);
    EXPECT_TRUE(data.buttons[NavStop]->visible);
    EXPECT_FALSE(data.buttons[NavPlay]->visible);
    data.SetAutoplay(false);
    EXPECT_FALSE(data.buttons[NavStop]->visible);
    EXPECT_TRUE(data.buttons[NavPlay]->visible);
}

TEST(NavTemplate, FewerButtonsAreHandledSafely)
{
    TXMLData data;
    data.buttons.Delete(18);
    data.buttons.Delete(17);
    data.buttons.Delete(16);
    data.SetAutoplay(true); // no stop button left: nothing to change, nothing to break
    EXPECT_EQ(data.buttons.Count(), 16);
}

TEST(NavTemplate, UnwritableTargetRaises)
{
    TXMLData data;
    EXPECT_ANY_THROW(data.SaveToFile(QStringLiteral("/nonexistent-folder/toolbardata.xml")));
}

} // namespace
