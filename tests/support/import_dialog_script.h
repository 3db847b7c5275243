// Answers the document import's dialog the moment it shows: the whole document, or a quick import.
#pragma once

#include "app/bitmap_button.h"
#include "app/generate_form.h"

#include <QCheckBox>

#include <QApplication>
#include <QEvent>
#include <QTimer>

class ImportDialogScript : public QObject
{
public:
    ImportDialogScript() { qApp->installEventFilter(this); }
    ~ImportDialogScript() override { qApp->removeEventFilter(this); }

    bool quick = false;
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        if (auto *form = qobject_cast<TGenerateForm *>(watched)) {
            ++shown;
            QTimer::singleShot(0, form, [this, form] {
                if (quick)
                    form->rcb_quick->click();
                form->rbt_ok->click();
            });
        }
        return false;
    }
};
