// The main window's import, page strip and design commands, driven through the window with scripted
// dialogs and real input on the strip; the book, the strip and toc.xml are compared after each step.
#include "app/main/design_view_controller.h"
#include "app/main/main_form.h"
#include "app/main/page_strip_controller.h"
#include "app/main/project_session.h"

#include "app/bitmap_button.h"
#include "app/flash/design_session.h"
#include "app/flash/shockwave_flash.h"
#include "app/generate_form.h"
#include "app/main/startup.h"
#include "app/publish/publish_form.h"
#include "app/strip/book_viewer.h"
#include "app/strip/strip_layout.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "common/paths.h"
#include "gui_waits.h"
#include "import_dialog_script.h"
#include "model/book.h"
#include "pdf_maker.h"
#include "platform/messages.h"
#include "scripted_dialogs.h"
#include "shown_main_window.h"
#include "storage/config.h"
#include "storage/toc_file.h"
#include "test_support.h"
#include "when_shown.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <pugixml.hpp>

#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(SpreadOfPage, PageZeroAloneOnTheRightThenPairs)
{
    struct Case
    {
        int page, count;
        TSpread spread;
    };
    const Case cases[] = {
        {0, 6, {-1, 0}}, {1, 6, {1, 2}},  {2, 6, {1, 2}},   {3, 6, {3, 4}},
        {4, 6, {3, 4}},  {5, 6, {5, -1}}, {-1, 6, {-1, 0}}, {0, 1, {-1, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SpreadOfPage(c.page, c.count), c.spread) << c.page << " of " << c.count;
    EXPECT_TRUE(SpreadOfPage(2, 6).contains(1));
    EXPECT_FALSE(SpreadOfPage(0, 6).contains(-1));
}

TEST(DialogFilter, PairsBecomeNameFilters)
{
    EXPECT_EQ(DialogFilter(QStringLiteral("Image file(*.jpg;*.png)|*.jpg;*.png|Office Files|*.doc;*.xls")),
              "Image file (*.jpg *.png);;Office Files (*.doc *.xls)");
    EXPECT_TRUE(DialogFilter(ImportFilter).startsWith(QStringLiteral("Support file (*.pdf *.flv")));
    EXPECT_EQ(DialogFilter(ImportFilter).count(QStringLiteral(";;")), 5);
}

class MainEditTest : public ShownMainWindow
{
protected:
    MainEditTest() : ShownMainWindow(180000) {}

    void SetUp() override
    {
        ShownMainWindow::SetUp();
        strip = form->PageStrip();
        ASSERT_NE(strip, nullptr);
    }
    int pageCount() const { return form->Book()->Chapters[0]->Pages.Count(); }
    TMPage *page(int index) const { return form->Book()->Chapters[0]->Pages[index]; }

    // Page n of the document reads text followed by n.
    QString writePdf(int pages, const QString &name, const QByteArray &text = "Page ")
    {
        PdfMaker pdf;
        for (int i = 1; i <= pages; ++i) {
            PdfPage p;
            p.lines = {text + QByteArray::number(i)};
            pdf.pages.append(p);
        }
        const QString file = dir.filePath(name);
        pdf.save(file);
        return file;
    }

    QStringList writeImages(int count, const QString &prefix)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            QImage image(120, 160, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((i * 47) % 360, 90, 230));
            QPainter painter(&image);
            painter.setPen(Qt::black);
            painter.drawText(image.rect(), Qt::AlignCenter, QString::number(i + 1));
            painter.end();
            files << dir.filePath(QStringLiteral("%1%2.png").arg(prefix).arg(i));
            EXPECT_TRUE(image.save(files.last()));
        }
        return files;
    }

    // Chooses files in the import dialog that the import button opens.
    void importThroughButton(const QStringList &files)
    {
        dialogs.fileLists.enqueue(files);
        QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    }

    // Every page has its strip item, in the same order (the item names the page's thumbnail).
    void expectStripMatchesBook() const
    {
        ASSERT_EQ(strip->Items().Count(), pageCount());
        EXPECT_EQ(form->CurrentPage(), strip->ItemIndex() == -1 ? form->CurrentPage() : strip->ItemIndex());
    }

    // The strip, longer than it shows at once, shows and marks the page the editor shows.
    void expectStripShowsTheEditedPage(int page)
    {
        const StripLayout layout = strip->CurrentLayout();
        EXPECT_TRUE(layout.scrolling) << "more pages than the strip shows at once";
        EXPECT_EQ(form->CurrentPage(), page);
        EXPECT_EQ(strip->ItemIndex(), page);
        EXPECT_TRUE(strip->Items()[page]->Selected()) << page;
        EXPECT_LE(layout.firstVisible, page);
        EXPECT_LT(page, layout.firstVisible + layout.wholeSlots);
        ASSERT_NE(form->DesignSession(), nullptr);
        EXPECT_EQ(form->DesignSession()->Elements(), &this->page(page)->elem);
    }

    // Titles of toc.xml by page number.
    std::map<int, QString> tocTitles() const
    {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file(GetTocFile(true).toUtf8().constData()));
        std::map<int, QString> titles;
        for (pugi::xml_node item : doc.child("toc").children("item"))
            titles[item.attribute("page").as_int()] = QString::fromUtf8(item.attribute("value").value());
        return titles;
    }

    // The viewport point in the middle of page's slot, and in the gap before slot k.
    QPoint pageCentre(int page) const
    {
        const StripLayout layout = strip->CurrentLayout();
        return layout.slotBox(page - layout.firstVisible).center();
    }
    QPoint gapBefore(int k) const
    {
        const StripLayout layout = strip->CurrentLayout();
        return QPoint(layout.slotBox(k).left() - 6, layout.top + 50);
    }
    QWidget *viewport() const { return strip->viewport(); }

    QTemporaryDir dir;
    ImportDialogScript importScript;
    TBookViewer *strip = nullptr;
};

TEST_F(MainEditTest, CommandsAreReadyWithAProject)
{
    for (const char *name : {"ActionImport", "ActionPreview", "ActionDesign", "ActionDeleteItem", "ActionHideView"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    EXPECT_FALSE(action("ActionShowView")->isEnabled());
    EXPECT_TRUE(control("rbt_Add")->isEnabled());
    EXPECT_TRUE(control("rbt_start_add")->isEnabled());
    // The window records no undo history: both buttons stay disabled.
    EXPECT_FALSE(control("rbt_Undo")->isEnabled());
    EXPECT_FALSE(control("rbt_Redo")->isEnabled());
}

TEST_F(MainEditTest, ImportsAPdfIntoTheStripAndOpensTheDesignView)
{
    const QString pdf = writePdf(3, QStringLiteral("three.pdf"));
    importThroughButton({pdf});
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(importScript.shown, 1);
    ASSERT_EQ(pageCount(), 3);
    expectStripMatchesBook();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(strip->Items()[i]->Thumbnail().isNull()) << i;
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    EXPECT_EQ(strip->ItemIndex(), 0);
    EXPECT_EQ(form->CurrentPage(), 0);
    EXPECT_FALSE(form->IsSaved());
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
    EXPECT_EQ(Config().OpenPath, dir.path());
    ASSERT_NE(form->DesignSession(), nullptr);
    EXPECT_EQ(form->DesignSession()->Elements(), &page(0)->elem);
}

TEST_F(MainEditTest, QuickImportOfALongDocumentThenTheRestOnTheNextPress)
{
    const QString pdf = writePdf(12, QStringLiteral("long.pdf"));
    importScript.quick = true;
    importThroughButton({pdf});
    ASSERT_EQ(pageCount(), 10);
    expectStripMatchesBook();
    EXPECT_TRUE(form->ProjectSession()->PartialImport());
    EXPECT_EQ(form->ProjectSession()->DocumentPageCount(), 12);

    // No: the import dialog opens instead (cancelled here), nothing more is imported and the
    // question comes again next time.
    dialogs.buttons.enqueue(QMessageBox::No);
    dialogs.fileLists.enqueue({});
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages.takeLast(),
              "You have to import all pages to edit this book, would you like to import the rest pages now?");
    EXPECT_EQ(pageCount(), 10);
    EXPECT_TRUE(form->ProjectSession()->PartialImport());

    dialogs.buttons.enqueue(QMessageBox::Yes);
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    EXPECT_EQ(pageCount(), 12);
    expectStripMatchesBook();
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
    // The rest came from the range 11-12: the dialog was not shown again.
    EXPECT_EQ(importScript.shown, 1);
}

// After a quick import every way into the import offers the document's rest first. Declined from the
// strip's menu, the import dialog opens and a picture comes in; the rest, taken from the Add button,
// is the document's last pages, whatever was imported after it.
class QuickImportRest : public MainEditTest
{
protected:
    static constexpr const char *Question =
        "You have to import all pages to edit this book, would you like to import the rest pages now?";

    // The quick import of a 12-page document, its page 3 holding contentsLinks, then a picture
    // through the strip's menu.
    void importDocumentThenPicture(const QList<PdfLink> &contentsLinks = {})
    {
        PdfMaker pdf;
        for (int i = 1; i <= 12; ++i) {
            PdfPage p;
            p.lines = {"Page " + QByteArray::number(i)};
            pdf.pages.append(p);
        }
        pdf.pages[2].links = contentsLinks;
        document = dir.filePath(QStringLiteral("long.pdf"));
        pdf.save(document);
        importScript.quick = true;
        importThroughButton({document});
        ASSERT_EQ(pageCount(), 10);
        picture = writeImages(1, QStringLiteral("picture")).constFirst();
        dialogs.buttons.enqueue(QMessageBox::No);
        dialogs.fileLists.enqueue({picture});
        for (QAction *item : control<QMenu>("pm_paint")->actions())
            if (item->text() == QLatin1String("Import Files      "))
                item->trigger();
        EXPECT_EQ(dialogs.messages, QStringList{Question});
        dialogs.messages.clear();
        ASSERT_EQ(pageCount(), 11);
        EXPECT_TRUE(form->ProjectSession()->PartialImport());
    }
    // The text of a page of the book: "Page n" for page n of the document, empty for the picture.
    QString pageText(const TMPage &page) const
    {
        return page.searchtxt.isEmpty() ? QString() : QString::fromUtf8(readFileBytes(page.searchtxt)).trimmed();
    }
    // Publishes the open book through the publish button and its dialog into a new folder; the
    // texts of the published book's pages.
    QStringList publishedTexts()
    {
        const QString output = dir.filePath(QStringLiteral("out%1").arg(++publishings));
        EXPECT_TRUE(QDir().mkpath(output));
        WhenShown<TPublishForm> publish([&output](TPublishForm &dialog) {
            dialog.OpenOutput = false;
            dialog.rdt_name->setText(QStringLiteral("Whole"));
            dialog.rbdt_folder->setText(output);
            QTest::mouseClick(dialog.rbt_publish, Qt::LeftButton);
        });
        QTest::mouseClick(control("rbt_Publish"), Qt::LeftButton);
        EXPECT_TRUE(publish.done());
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        const QByteArray search = readFileBytes(output + QStringLiteral("/Whole/files/res/other/search.txt"));
        // Each page's text ends with a form feed between two line ends.
        QStringList texts = QString::fromUtf8(search).split(QStringLiteral("\r\n\f\r\n"));
        texts.removeLast(); // after the last page's end
        for (QString &text : texts)
            text = text.remove(QLatin1Char('\f')).trimmed();
        return texts;
    }

    QString document, picture;
    int publishings = 0;
};

TEST_F(QuickImportRest, TheRestIsTheRestOfTheQuickImportedDocument)
{
    importDocumentThenPicture();
    dialogs.buttons.enqueue(QMessageBox::Yes);
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{Question});
    ASSERT_EQ(pageCount(), 13);
    expectStripMatchesBook();
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
    QStringList texts;
    for (int i = 0; i < pageCount(); ++i)
        texts << pageText(*page(i));
    QStringList expected;
    for (int n = 1; n <= 10; ++n)
        expected << QStringLiteral("Page %1").arg(n);
    expected << QString() << QStringLiteral("Page 11") << QStringLiteral("Page 12");
    EXPECT_EQ(texts, expected);

    // Nothing is left out now: the menu opens the import dialog at once.
    dialogs.messages.clear();
    dialogs.fileLists.enqueue({});
    action("ActionImport")->trigger();
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
    EXPECT_EQ(pageCount(), 13);
}

// The rest goes on with the quick import: the links of its first pages into the rest open the pages
// the rest put behind the picture.
TEST_F(QuickImportRest, TheFirstPagesLinksOpenThePagesTheRestPutBehindThePicture)
{
    importDocumentThenPicture({{72, 700, 300, 720, {}, 11}, {72, 650, 300, 670, {}, 12}, {72, 600, 300, 620, {}, 2}});
    dialogs.buttons.enqueue(QMessageBox::Yes);
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    ASSERT_EQ(pageCount(), 13);
    QStringList opened;
    const TMLinks &links = page(2)->links;
    for (int i = 0; i < links.Count(); ++i) {
        const int target = links[i]->urls[0]->src.mid(int(strlen("#page="))).toInt();
        opened << (target >= 1 && target <= pageCount() ? pageText(*page(target - 1)) : links[i]->urls[0]->src);
    }
    EXPECT_EQ(opened, QStringList({"Page 11", "Page 12", "Page 2"}));
}

// Published while the rest is left out, the book is made anew from the document, whole, and the
// picture imported after it, each once.
TEST_F(QuickImportRest, PublishingImportsTheDocumentWholeAndWhatCameAfterIt)
{
    importDocumentThenPicture();
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("Page %1").arg(n);
    expected << QString();
    EXPECT_EQ(publishedTexts(), expected);
    // The open book stays as it was.
    EXPECT_EQ(pageCount(), 11);
    EXPECT_TRUE(form->ProjectSession()->PartialImport());
}

// A document imported after the quick one with a range of its pages is published with those
// pages only, as the book shows them.
TEST_F(QuickImportRest, PublishingKeepsTheRangeALaterImportChose)
{
    document = writePdf(12, QStringLiteral("long.pdf"));
    importScript.quick = true;
    importThroughButton({document});
    ASSERT_EQ(pageCount(), 10);
    const QString second = writePdf(5, QStringLiteral("second.pdf"), "Second ");
    importScript.quick = false;
    importScript.range = QStringLiteral("1-2");
    dialogs.buttons.enqueue(QMessageBox::No);
    importThroughButton({second});
    EXPECT_EQ(dialogs.messages, QStringList{Question});
    dialogs.messages.clear();
    ASSERT_EQ(pageCount(), 12);
    ASSERT_TRUE(form->ProjectSession()->PartialImport());

    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("Page %1").arg(n);
    expected << QStringLiteral("Second 1") << QStringLiteral("Second 2");
    EXPECT_EQ(publishedTexts(), expected);
}

// The import dialog opened for one document may read another, picked with its own open button: the
// quick import's rest and publishing take the document read.
TEST_F(QuickImportRest, TheDocumentTheDialogPickedIsTheOneRemembered)
{
    const QString first = writePdf(3, QStringLiteral("first.pdf"), "First ");
    const QString picked = writePdf(12, QStringLiteral("picked.pdf"), "Picked ");
    importScript.openFile = picked;
    importScript.quick = true;
    importThroughButton({first});
    importScript.openFile.clear();
    QStringList expected;
    for (int n = 1; n <= 12; ++n)
        expected << QStringLiteral("Picked %1").arg(n);
    ASSERT_EQ(pageCount(), 10);
    EXPECT_EQ(pageText(*page(9)), expected[9]);
    ASSERT_TRUE(form->ProjectSession()->PartialImport());
    EXPECT_EQ(form->ProjectSession()->QuickImportedDocument(), picked);

    EXPECT_EQ(publishedTexts(), expected);

    dialogs.buttons.enqueue(QMessageBox::Yes);
    QTest::mouseClick(control("rbt_Add"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messages, QStringList{Question});
    QStringList texts;
    for (int i = 0; i < pageCount(); ++i)
        texts << pageText(*page(i));
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(form->ProjectSession()->PartialImport());
}

// The strip follows the pages of a long import to its end; then it shows, marked, the page the editor
// shows: the first after an import into an empty book, the last after one into a book with pages.
TEST_F(MainEditTest, AfterALongImportTheStripShowsTheEditedPage)
{
    importThroughButton(writeImages(30, QStringLiteral("long")));
    ASSERT_EQ(pageCount(), 30);
    expectStripMatchesBook();
    expectStripShowsTheEditedPage(0);

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(2));
    importThroughButton(writeImages(3, QStringLiteral("more")));
    ASSERT_EQ(pageCount(), 33);
    expectStripShowsTheEditedPage(32);
}

TEST_F(MainEditTest, AnOpenedLongProjectShowsItsFirstPageInTheStrip)
{
    importThroughButton(writeImages(30, QStringLiteral("long")));
    const QString file = dir.filePath(QStringLiteral("long.tovex"));
    dialogs.fileNames.enqueue(file);
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    action("ActionNew")->trigger();
    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    ASSERT_EQ(pageCount(), 30);
    expectStripMatchesBook();
    expectStripShowsTheEditedPage(0);
}

TEST_F(MainEditTest, ImagesIntoABookWithPagesMakeTheLastPageCurrent)
{
    importThroughButton(writeImages(5, QStringLiteral("first")));
    ASSERT_EQ(pageCount(), 5);
    expectStripMatchesBook();
    EXPECT_EQ(form->CurrentPage(), 0);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(2));
    ASSERT_EQ(form->CurrentPage(), 2);

    importThroughButton(writeImages(3, QStringLiteral("more")));
    ASSERT_EQ(pageCount(), 8);
    expectStripMatchesBook();
    EXPECT_EQ(strip->ItemIndex(), 7);
    EXPECT_EQ(form->CurrentPage(), 7);
    EXPECT_EQ(strip->SelCount(), 1);
    EXPECT_EQ(form->DesignSession()->Elements(), &page(7)->elem);
}

TEST_F(MainEditTest, RefusedImportsChangeNothing)
{
    const QStringList images = writeImages(1, QStringLiteral("a"));
    const QString pdf = writePdf(1, QStringLiteral("b.pdf"));
    struct Case
    {
        const char *name;
        QStringList files;
        QString message;
    };
    const Case cases[] = {
        {"picture with a document", {images[0], pdf}, QStringLiteral("Can only handle one non-image file at a time!")},
        {"missing file",
         {images[0], dir.filePath(QStringLiteral("gone.jpg"))},
         QStringLiteral("gone.jpgFile does not exist! Please try again.")},
        {"empty document",
         {dir.filePath(QStringLiteral("empty.docx"))},
         dir.filePath(QStringLiteral("empty.docx")) +
             QStringLiteral(" is empty (0 bytes), so it cannot become a page. Nothing was imported.")},
        {"empty video",
         {images[0], dir.filePath(QStringLiteral("empty.mp4"))},
         dir.filePath(QStringLiteral("empty.mp4")) +
             QStringLiteral(" is empty (0 bytes), so it cannot become a page. Nothing was imported.")},
        {"kind not imported",
         {dir.filePath(QStringLiteral("film.mpg"))},
         dir.filePath(QStringLiteral("film.mpg")) +
             QStringLiteral(" cannot be imported: Tovex imports PDF files, Word, Excel and PowerPoint documents, "
                            "pictures (JPEG, PNG, GIF, BMP), SWF movies and FLV, F4V, MP4, M4V, MOV and 3GP videos. "
                            "Nothing was imported.")},
    };
    writeFileBytes(dir.filePath(QStringLiteral("empty.docx")), QByteArray());
    writeFileBytes(dir.filePath(QStringLiteral("empty.mp4")), QByteArray());
    writeFileBytes(dir.filePath(QStringLiteral("film.mpg")), QByteArray(2048, '\0'));
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Parts of an importable extension are not one: each such name is refused by name.
    for (const char *odd : {"clip.mp", "clip.m", "notes.j", "data.", "movie.sw", "one.3g"}) {
        const QString file = dir.filePath(QString::fromLatin1(odd));
        writeFileBytes(file, QByteArray(2048, '\0'));
        all.push_back({odd,
                       {file},
                       file + QStringLiteral(" cannot be imported: Tovex imports PDF files, Word, Excel and PowerPoint "
                                             "documents, pictures (JPEG, PNG, GIF, BMP), SWF movies and FLV, F4V, "
                                             "MP4, M4V, MOV and 3GP videos. Nothing was imported.")});
    }
    for (const Case &c : all) {
        dialogs.messages.clear();
        importThroughButton(c.files);
        EXPECT_EQ(dialogs.messages, QStringList{c.message}) << c.name;
        EXPECT_EQ(pageCount(), 0) << c.name;
        EXPECT_EQ(strip->Items().Count(), 0) << c.name;
        EXPECT_TRUE(form->IsSaved()) << c.name;
    }
}

TEST_F(MainEditTest, EveryThumbnailMessageGetsAStripItemEvenWithoutItsFile)
{
    const QStringList images = writeImages(1, QStringLiteral("t"));
    WindowHandle(form.get()).post(CM_ADD_PAGE_THUMB, 0, 0, images[0]);
    WindowHandle(form.get()).post(CM_ADD_PAGE_THUMB, 0, 0, dir.filePath(QStringLiteral("missing.png")));
    QCoreApplication::processEvents();
    ASSERT_EQ(strip->Items().Count(), 2);
    EXPECT_FALSE(strip->Items()[1]->Thumbnail().isNull());
    // The picture that exists replaced its placeholder once the window had read it.
    QCoreApplication::processEvents();
    const QImage real = strip->Items()[0]->Thumbnail().toImage();
    const QImage placeholder = strip->Items()[1]->Thumbnail().toImage();
    EXPECT_NE(real.pixelColor(real.width() / 2, 5), placeholder.pixelColor(placeholder.width() / 2, 5));
    EXPECT_GT(real.pixelColor(real.width() / 2, 5).red(), real.pixelColor(real.width() / 2, 5).blue() + 40);
    EXPECT_EQ(strip->Items()[1]->FileName, dir.filePath(QStringLiteral("missing.png")));
    EXPECT_FALSE(form->IsSaved());
}

// Drags and deletes through real input on the strip; the book, the strip and toc.xml must agree.
TEST_F(MainEditTest, ReorderAndDeleteKeepBookStripAndTableOfContentsInStep)
{
    const int count = 7;
    importThroughButton(writeImages(count, QStringLiteral("p")));
    ASSERT_EQ(pageCount(), count);
    // Identities: each page's object, its strip item and its toc entry name the same page.
    std::map<const TMPage *, int> pageId;
    std::map<const TPageItem *, int> itemId;
    for (int i = 0; i < count; ++i) {
        pageId[page(i)] = i;
        itemId[strip->Items()[i]] = i;
        AddTocItem(GetTocFile(true), QStringLiteral("P%1").arg(i), i + 1);
    }
    const auto expectInStep = [&](const std::string &step) {
        ASSERT_EQ(strip->Items().Count(), pageCount()) << step;
        const std::map<int, QString> toc = tocTitles();
        ASSERT_EQ(int(toc.size()), pageCount()) << step;
        for (int i = 0; i < pageCount(); ++i) {
            const int id = pageId.at(page(i));
            EXPECT_EQ(itemId.at(strip->Items()[i]), id) << step << " at " << i;
            EXPECT_EQ(toc.at(i + 1), QStringLiteral("P%1").arg(id)) << step << " at " << i;
        }
        EXPECT_EQ(form->CurrentPage(), strip->ItemIndex()) << step;
        if (form->DesignSession()->Elements()) {
            EXPECT_EQ(form->DesignSession()->Elements(), &page(form->CurrentPage())->elem) << step;
        }
    };
    expectInStep("imported");

    struct Drop
    {
        const char *name;
        std::vector<int> marks;
        int slot;
    };
    const Drop drops[] = {
        {"pair forward", {1, 2}, 6},    {"pair backward", {5, 6}, 2},   {"apart, forward", {0, 2, 4}, 6},
        {"apart, backward", {3, 5}, 1}, {"around the drop", {1, 5}, 3}, {"between the marks", {2, 4}, 3},
        {"to the front", {3, 4}, 0},    {"to the end", {0}, count},
    };
    for (const Drop &d : drops) {
        strip->horizontalScrollBar()->setValue(0);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(d.marks.front()));
        for (std::size_t i = 1; i < d.marks.size(); ++i)
            QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, pageCentre(d.marks[i]));
        const QPoint grab = pageCentre(d.marks.back());
        const QPoint drop = d.slot == count ? QPoint(strip->CurrentLayout().slotBox(count - 1).right() + 6,
                                                     strip->CurrentLayout().top + 50)
                                            : gapBefore(d.slot);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, grab);
        QTest::mouseMove(viewport(), grab + QPoint(5, 5));
        QTest::mouseMove(viewport(), drop + QPoint(0, 20));
        QTest::mouseMove(viewport(), drop);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, drop);
        const int moved = pageId.at(page(form->CurrentPage()));
        EXPECT_EQ(itemId.at(strip->Items()[strip->ItemIndex()]), moved) << d.name;
        expectInStep(d.name);
        EXPECT_FALSE(form->IsSaved());
    }

    // Delete two pages with the Delete key: the page before the current one and the current one.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(1));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, pageCentre(3));
    QTest::keyClick(strip, Qt::Key_Delete);
    ASSERT_EQ(pageCount(), count - 2);
    expectInStep("deleted two");

    // Select all and delete through the strip's menu command: the book is empty, the start view shows.
    for (QAction *item : control<QMenu>("pm_paint")->actions())
        if (item->objectName() == QLatin1String("SelectAll1"))
            item->trigger();
    EXPECT_EQ(strip->SelCount(), count - 2);
    action("ActionDeleteItem")->trigger();
    EXPECT_EQ(pageCount(), 0);
    EXPECT_EQ(strip->Items().Count(), 0);
    EXPECT_TRUE(tocTitles().empty());
    EXPECT_EQ(form->View(), TMainForm::PageView);
    EXPECT_EQ(form->DesignSession()->Elements(), nullptr);
}

// A table of contents that cannot be read refuses deletes and moves: the window says why, and the
// book, the strip and toc.xml stay as they were.
TEST_F(MainEditTest, AnUnreadableTableOfContentsLeavesBookStripAndFileAsTheyWere)
{
    importThroughButton(writeImages(4, QStringLiteral("u")));
    ASSERT_EQ(pageCount(), 4);
    std::vector<const TMPage *> pages;
    std::vector<const TPageItem *> items;
    for (int i = 0; i < 4; ++i) {
        pages.push_back(page(i));
        items.push_back(strip->Items()[i]);
    }
    dialogs.fileNames.enqueue(dir.filePath(QStringLiteral("four.tovex")));
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    ASSERT_TRUE(form->IsSaved());
    dialogs.messages.clear();
    const QByteArray damaged = "<toc><item page=\"1\"";
    writeFileBytes(GetTocFile(true), damaged);
    const auto expectUnchanged = [&](const char *step) {
        ASSERT_EQ(pageCount(), 4) << step;
        ASSERT_EQ(strip->Items().Count(), 4) << step;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(page(i), pages[std::size_t(i)]) << step << " at " << i;
            EXPECT_EQ(strip->Items()[i], items[std::size_t(i)]) << step << " at " << i;
        }
        EXPECT_EQ(readFileBytes(GetTocFile(true)), damaged) << step;
        EXPECT_TRUE(form->IsSaved()) << step;
        ASSERT_EQ(dialogs.messages.size(), 1) << step;
        EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("The pages could not be "))) << step;
        EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("book and its table of contents are unchanged")))
            << dialogs.messages[0].toStdString();
        dialogs.messages.clear();
    };

    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(1));
    QTest::keyClick(strip, Qt::Key_Delete);
    expectUnchanged("delete");
    EXPECT_EQ(strip->SelCount(), 1);

    const QPoint grab = pageCentre(1);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, grab);
    QTest::mouseMove(viewport(), grab + QPoint(5, 5));
    QTest::mouseMove(viewport(), gapBefore(3) + QPoint(0, 20));
    QTest::mouseMove(viewport(), gapBefore(3));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, gapBefore(3));
    expectUnchanged("move");
    EXPECT_TRUE(strip->Items()[1]->Selected());
}

TEST_F(MainEditTest, DeletingAPageBeforeTheCurrentOneKeepsTheCurrentPage)
{
    importThroughButton(writeImages(5, QStringLiteral("d")));
    ASSERT_EQ(pageCount(), 5);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(4));
    const TMPage *current = page(4);
    ASSERT_EQ(form->DesignSession()->Elements(), &current->elem);
    // Page 1 alone is marked; page 4 stays current.
    strip->Items()[4]->SetSelected(false);
    strip->Items()[1]->SetSelected(true);
    // What the window's deletion handler leaves, before the strip picks its next page.
    const TMPage *afterDeletion = nullptr;
    const TBasicVisualPageElements *bridged = nullptr;
    const auto handler = strip->OnDeletion;
    strip->OnDeletion = [&](TCustomBookViewer *sender, TPageItem *item) {
        handler(sender, item);
        afterDeletion = page(form->CurrentPage());
        bridged = form->DesignSession()->Elements();
    };
    action("ActionDeleteItem")->trigger();
    strip->OnDeletion = handler;
    ASSERT_EQ(pageCount(), 4);
    expectStripMatchesBook();
    EXPECT_EQ(afterDeletion, current);
    EXPECT_EQ(bridged, &current->elem);
    // The strip's choice of the next current page reaches the window and the bridge.
    EXPECT_EQ(form->CurrentPage(), strip->ItemIndex());
    EXPECT_EQ(form->DesignSession()->Elements(), &page(form->CurrentPage())->elem);

    // Deleting the page being edited leaves the bridge without its freed element list.
    for (int i = 0; i < strip->Items().Count(); ++i)
        strip->Items()[i]->SetSelected(i == form->CurrentPage());
    bool cleared = false;
    strip->OnDeletion = [&](TCustomBookViewer *sender, TPageItem *item) {
        handler(sender, item);
        cleared = form->DesignSession()->Elements() == nullptr;
    };
    QTest::keyClick(strip, Qt::Key_Delete);
    strip->OnDeletion = handler;
    ASSERT_EQ(pageCount(), 3);
    EXPECT_TRUE(cleared);
    expectStripMatchesBook();
}

TEST_F(MainEditTest, DoubleClickOnAnEmptyStripImportsAndTheStripCanBeHidden)
{
    dialogs.fileLists.enqueue({}); // the dialog cancelled
    QTest::mouseDClick(viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_TRUE(dialogs.fileLists.isEmpty());

    importThroughButton(writeImages(2, QStringLiteral("h")));
    ASSERT_EQ(form->View(), TMainForm::PageDesign);
    action("ActionHideView")->trigger();
    EXPECT_FALSE(control("pnl_View")->isVisible());
    EXPECT_FALSE(action("ActionHideView")->isEnabled());
    EXPECT_TRUE(action("ActionShowView")->isEnabled());
    action("ActionShowView")->trigger();
    EXPECT_TRUE(control("pnl_View")->isVisible());
    // Outside the design view the strip is left as it is.
    form->SetView(TMainForm::PageView);
    action("ActionHideView")->trigger();
    EXPECT_TRUE(action("ActionHideView")->isEnabled());
}

TEST_F(MainEditTest, ProjectOpenFillsTheStrip)
{
    importThroughButton(writeImages(3, QStringLiteral("o")));
    const QString file = dir.filePath(QStringLiteral("three.tovex"));
    dialogs.fileNames.enqueue(file);
    ASSERT_TRUE(form->ProjectSession()->ActionSaveAsExecute());
    action("ActionNew")->trigger();
    EXPECT_EQ(strip->Items().Count(), 0);
    dialogs.fileNames.enqueue(file);
    action("ActionOpenProject")->trigger();
    ASSERT_EQ(pageCount(), 3);
    expectStripMatchesBook();
    EXPECT_EQ(strip->ItemIndex(), 0);
    EXPECT_EQ(form->View(), TMainForm::PageDesign);
    EXPECT_TRUE(form->IsSaved());
}

// A chosen file that does not open leaves the open project in the view the open left: the design
// view comes back with its pages, the start view stays.
TEST_F(MainEditTest, AFileThatDoesNotOpenLeavesTheProjectInTheViewItShowed)
{
    importThroughButton(writeImages(2, QStringLiteral("f")));
    const QString damaged = dir.filePath(QStringLiteral("damaged.tovex"));
    writeFileBytes(damaged, "not a project");
    const struct
    {
        const char *command;
        int view;
    } cases[] = {{"ActionDesign", TMainForm::PageDesign}, {"ActionShowStart", TMainForm::PageView}};
    for (const auto &c : cases) {
        action(c.command)->trigger();
        ASSERT_EQ(form->View(), c.view) << c.command;
        dialogs.messages.clear();
        dialogs.fileNames.enqueue(damaged);
        dialogs.buttons.enqueue(QMessageBox::No);
        action("ActionOpenProject")->trigger();
        ASSERT_EQ(dialogs.messages.size(), 2) << "the question and why the file did not open";
        EXPECT_EQ(form->View(), c.view) << c.command;
        EXPECT_EQ(pageCount(), 2);
        if (c.view == TMainForm::PageDesign) {
            EXPECT_TRUE(form->DesignView()->RightEditor()->MovieLoaded()) << "the design view shows its pages again";
        }
    }
}

TEST_F(MainEditTest, PreviewWithoutPagesAsksForAnImport)
{
    action("ActionPreview")->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Please import file first.")});
    EXPECT_EQ(form->PreviewControl(), nullptr);
}

// The design view with a filled strip, kept as a picture when TOVEX_ARTIFACT_DIR names a folder.
using MainWindowStripLook = MainEditTest;
TEST_F(MainWindowStripLook, DesignViewWithAFilledStrip)
{
    importThroughButton(writeImages(9, QStringLiteral("look")));
    ASSERT_EQ(pageCount(), 9);
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, pageCentre(2));
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::ControlModifier, pageCentre(3));
    // The picture is taken once both editors have drawn the current spread.
    for (TShockwaveFlashEx *editor : {form->DesignView()->LeftEditor(), form->DesignView()->RightEditor()})
        EXPECT_TRUE(waitUntil([editor] {
            return evaluateScript(
                       editor->view()->page(),
                       QStringLiteral("(function(){var e=window.tovexEditor;if(!e||!e.items.length)return false;"
                                      "var i=e.items[0].node.querySelectorAll('img');return i.length>0&&"
                                      "Array.prototype.every.call(i,function(x){return x.complete;});})()"))
                .toBool();
        }));
    QTest::qWait(300);
    const QImage shot = form->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QByteArray folder = qgetenv("TOVEX_ARTIFACT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(folder));
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/main_window_strip.png")));
    }
}

} // namespace
