// The main window as a window test meets it: shown, with the new project of its first showing, its
// message boxes and file dialogs answered by the script in dialogs, and a guard against a modal loop
// that never ends.
#pragma once

#include "app/main/main_form.h"
#include "app/ui_language.h"
#include "app/ui_paths.h"
#include "scripted_dialogs.h"
#include "test_support.h"

#include <QAction>

#include <gtest/gtest.h>

#include <memory>

class ShownMainWindow : public ::testing::Test
{
protected:
    explicit ShownMainWindow(int hangMs = 60000) : watchdog(hangMs) {}

    void SetUp() override
    {
        CreateUILanguage(UILanguageConfigFile());
        form = std::make_unique<TMainForm>();
        form->ShowMainForm();
    }
    void TearDown() override { form.reset(); }

    QAction *action(const char *name) const { return form->Action(QString::fromLatin1(name)); }
    template <class T = QWidget> T *control(const char *name) const
    {
        return form->findChild<T *>(QString::fromLatin1(name));
    }

    Watchdog watchdog;
    ScriptedDialogs dialogs;
    std::unique_ptr<TMainForm> form;
};
