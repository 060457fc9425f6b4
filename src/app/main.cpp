#include "app/Unit.h"
#include "widgets/Application.h"

#include <QApplication>

int main(int, char** argv) {
    // The program takes no options: Qt is not shown the command line either.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(Application::Title());
    // Hiding into the tray and then closing a message box must not end the program: only closing
    // the main window does.
    QApplication::setQuitOnLastWindowClosed(false);
    Application::Guard([] {
        TFormMain FormMain(SystemEnvironment());
        if (Application::Terminated())
            return;
        FormMain.show();
        QApplication::exec();
    });
    return 0;
}
