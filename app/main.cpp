/*
 * Starts the program; the language is chosen before the main window is built, because the window
 * translates its texts in its constructor.
 */
#include "app/ProgramInfo.h"
#include "app/ProgramLogo.h"
#include "app/TForm1.h"
#include "core/Settings.h"
#include "platform/QtTranslation.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    UseLanguage(ChooseLanguage(LanguageSetting(CurrentSettingsFiles())));
    QApplication::setApplicationName(QString::fromUtf8(ApplicationTitle));
    QApplication::setWindowIcon(QIcon(ProgramLogo(64)));

    TForm1 mainWindow(CurrentSettingsFiles());
    mainWindow.show();
    return QApplication::exec();
}
