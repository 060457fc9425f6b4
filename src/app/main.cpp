#include "app/Unit.h"
#include "platform/Application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
