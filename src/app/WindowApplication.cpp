#include "app/WindowApplication.h"

#include "os/Log.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

constexpr const char* NoDesktopLine =
    "the window needs a desktop (X11 or Wayland) and none answers; on a machine without one, run korvelind";

// A line Qt wrote while the application was being made; the texts of its context are Qt's literals.
struct KeptMessage {
    QtMsgType Type;
    const char* File;
    int Line;
    const char* Function;
    const char* Category;
    QString Text;
};

std::mutex keptLock;
std::vector<KeptMessage> kept;

void KeepOrGiveUp(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt's only fatal line while the application is made is that no platform could be used. Qt
    // aborts once this returns, and the half-made application cannot be ended in order.
    if (type == QtFatalMsg) {
        Log::Failure(NoDesktopLine);
        std::_Exit(1);
    }
    const std::lock_guard lock(keptLock);
    kept.push_back({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

std::unique_ptr<QApplication> MakeWindowApplication(int& argc, char** argv) {
    const QtMessageHandler before = qInstallMessageHandler(KeepOrGiveUp);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(before);
    const std::lock_guard lock(keptLock);
    for (const KeptMessage& message : kept)
        before(message.Type, QMessageLogContext(message.File, message.Line, message.Function, message.Category),
               message.Text);
    kept.clear();
    return application;
}
