// kvsim-panel: a window that sets what is applied to the inputs of a running kvsim.

#include "platform/QtTranslation.h"
#include "platform/UserLanguage.h"
#include "sim/ControlSocket.h"
#include "simpanel/TSimulatorPanel.h"

#include <QApplication>
#include <QStringList>

#include <iostream>

// Opens one window that talks to a running kvsim over its control socket, and stays in the event
// loop until that window is closed. The language is set before the panel is built, so that its
// texts can come out translated. The socket is the default one unless --socket names another.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    UseLanguage(ChooseLanguage({}));
    QString socketPath = QString::fromStdString(kvsim::DefaultControlSocket().string());
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() == 2 && arguments[0] == QStringLiteral("--socket")) {
        socketPath = arguments[1];
    } else if (!arguments.isEmpty()) {
        std::cout << "Usage: kvsim-panel [--socket PATH]\n\n"
                     "A window that sets what is applied to the inputs of the module a running\n"
                     "kvsim --control simulates (the same as kvsim-ctl). PATH: the socket of\n"
                     "kvsim --control-socket PATH.\n";
        // A wanted --help ends with 0, a call that was not understood with 2.
        return arguments[0] == QStringLiteral("--help") ? 0 : 2;
    }
    TSimulatorPanel panel(socketPath);
    panel.show();
    return QApplication::exec();
}
