#include "widgets/Application.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace Application {
namespace {

class ModalBoxes : public MessageBoxes {
public:
    void Message(const QString& caption, const QString& text) override { Show(QMessageBox::NoIcon, caption, text); }
    void Error(const QString& caption, const QString& text) override { Show(QMessageBox::Critical, caption, text); }

private:
    static void Show(QMessageBox::Icon icon, const QString& caption, const QString& text) {
        QMessageBox box(icon, caption, text, QMessageBox::Ok);
        box.exec();
    }
};

ModalBoxes modalBoxes;
MessageBoxes* boxes = &modalBoxes;
bool terminated = false;

}  // namespace

QString Title() { return QStringLiteral("Korvelin"); }

QTranslator* UseRussianQtTexts() {
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return translator;
    delete translator;
    return nullptr;
}

void InstallMessageBoxes(MessageBoxes* installed) { boxes = installed ? installed : &modalBoxes; }

void ShowMessage(const QString& text) { boxes->Message(Title(), text); }

void ShowException(const QString& message) { boxes->Error(Title(), message); }

void Terminate() { terminated = true; }

bool Terminated() { return terminated; }

void ClearTermination() { terminated = false; }

}  // namespace Application
