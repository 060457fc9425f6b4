#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

// A locale of the program's users with a decimal comma (ru_RU.UTF-8, de_DE.UTF-8), made with
// localedef into a folder of the test's own, so it needs no locale generated on the machine; in force
// for every category while the object lives, as QCoreApplication sets it from LANG.
class UsersLocale {
public:
    explicit UsersLocale(const std::string& name) {
        const QString language = QString::fromStdString(name.substr(0, name.find('.')));
        const QString made = folder_.filePath(QString::fromStdString(name));
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), language, QStringLiteral("-f"), QStringLiteral("UTF-8"), made});
        if (!localedef.waitForFinished(60000) || localedef.exitStatus() != QProcess::NormalExit ||
            localedef.exitCode() != 0) {
            error_ = "localedef could not make " + name + ": " + localedef.readAllStandardError().toStdString() +
                     localedef.errorString().toStdString();
            return;
        }
        if (const char* path = std::getenv("LOCPATH"))
            savedPath_ = path;
        setenv("LOCPATH", folder_.path().toLocal8Bit().constData(), 1);
        if (!std::setlocale(LC_ALL, name.c_str()))
            error_ = name + " was made but cannot be set";
        else if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
            error_ = name + " writes no decimal comma";
    }
    ~UsersLocale() {
        std::setlocale(LC_ALL, saved_.c_str());
        if (savedPath_)
            setenv("LOCPATH", savedPath_->c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    UsersLocale(const UsersLocale&) = delete;
    UsersLocale& operator=(const UsersLocale&) = delete;

    // Empty once the locale is in force with its decimal comma; else why not.
    const std::string& Error() const { return error_; }

private:
    std::string saved_ = std::setlocale(LC_ALL, nullptr);
    std::optional<std::string> savedPath_;
    QTemporaryDir folder_;
    std::string error_;
};
