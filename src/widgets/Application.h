#pragma once

#include "os/HandlerGuard.h"

#include <QString>
#include <QTranslator>
#include <utility>

// The application object: its title, its message boxes and the guard through which every handler
// is entered.
namespace Application {

QString Title();  // "Korvelin": captions the task-bar entry and every message box

// Qt's own texts (a box's context menu, a message box's button) in Russian like the program's, where
// Qt's translations are installed (the translator, owned by the application); English otherwise.
QTranslator* UseRussianQtTexts();

// Where the message boxes go. The program shows real modal boxes; tests answer them at once.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Message(const QString& caption, const QString& text) = 0;  // no icon, one OK
    virtual void Error(const QString& caption, const QString& text) = 0;    // error icon, one OK
};
void InstallMessageBoxes(MessageBoxes* boxes);  // nullptr restores the real boxes

void ShowMessage(const QString& text);
void ShowException(const QString& message);

// A request to end made during start-up: the program then leaves before it shows its window.
void Terminate();
bool Terminated();
void ClearTermination();  // for a later start in the same process

// Runs a handler; an exception that escapes it is shown in the error box and the program goes on.
template <typename Handler>
void Guard(Handler&& handler) {
    GuardHandler(std::forward<Handler>(handler), &ShowException);
}

}  // namespace Application
