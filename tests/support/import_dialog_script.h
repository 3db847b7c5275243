// Answers the document import's dialog the moment it shows: the whole document, a range typed into
// it, or a quick import, of the document given or of another one picked with its own open button.
#pragma once

#include "app/bitmap_button.h"
#include "app/generate_form.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <QApplication>
#include <QEvent>
#include <QTimer>

class ImportDialogScript : public QObject
{
public:
    ImportDialogScript() { qApp->installEventFilter(this); }
    ~ImportDialogScript() override { qApp->removeEventFilter(this); }

    bool quick = false;
    // Typed into the custom range box when not empty.
    QString range;
    // When not empty, picked in the file dialog of the import dialog's open button first.
    QString openFile;
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *form = qobject_cast<TGenerateForm *>(watched)) {
            ++shown;
            QTimer::singleShot(0, form, [this, form] {
                if (!openFile.isEmpty())
                    QTest::mouseClick(form->rbt_open, Qt::LeftButton);
                if (!range.isEmpty()) {
                    QTest::mouseClick(form->rdt_range, Qt::LeftButton);
                    QTest::keyClicks(form->rdt_range, range);
                }
                if (quick)
                    form->rcb_quick->click();
                form->rbt_ok->click();
            });
        } else if (auto *dialog = qobject_cast<QFileDialog *>(watched); dialog && !openFile.isEmpty()) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                dialog->selectFile(openFile);
                // The dialog's own check of the choice, as its Open button runs it.
                QMetaObject::invokeMethod(dialog, "accept");
            });
        }
        return false;
    }
};
