/*
 * Entry point for tests that run under a QCoreApplication: it isolates user folders and drops
 * superuser file rights before Qt starts.
 */
#include "test_support.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    isolateUserFolders();
    dropSuperuserFileRights();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tovex"));
    ::testing::InitGoogleTest(&argc, argv);
    return runAllTests();
}
