#include "app/Startup.h"

#include "app/WindowApplication.h"
#include "os/CharacterLocale.h"
#include "widgets/Application.h"

#include <csignal>

int RunProgram(char* programName, const std::function<Environment()>& environment,
               const std::function<void(TFormMain&)>& beforeShow) {
    // A file-size limit reached by a reading file is one more failed write, not the program's end.
    std::signal(SIGXFSZ, SIG_IGN);
    // The program takes no options: Qt is not shown the command line either.
    int qtArgc = 1;
    char* qtArgv[] = {programName, nullptr};
    const std::unique_ptr<QApplication> app = MakeWindowApplication(qtArgc, qtArgv);
    // After the application object, which sets the locale from the environment; before the window,
    // whose controller enumerates the devices.
    UseUtf8CharactersUnderC();
    QApplication::setApplicationName(Application::Title());
    Application::UseRussianQtTexts();
    // Wayland compositors and task bars find the window's icon and name through its desktop entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.korvelin.Korvelin"));
    // Hiding into the tray and then closing a message box must not end the program: only closing
    // the main window does.
    QApplication::setQuitOnLastWindowClosed(false);
    Application::Guard([&] {
        TFormMain FormMain(environment());
        if (Application::Terminated())
            return;
        if (beforeShow)
            beforeShow(FormMain);
        FormMain.show();
        QApplication::exec();
    });
    return 0;
}
