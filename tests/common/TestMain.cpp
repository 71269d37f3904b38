// Test entry: a QApplication on the offscreen platform, with settings and home in a temporary folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Plot lists sort with the Brazilian collation, whatever the shell's locale.
    qputenv("LANG", "pt_BR.UTF-8");
    qunsetenv("LC_ALL");

    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QDir().mkpath(home.path() + "/.config");

    QApplication app(argc, argv);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path() + "/.config");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
