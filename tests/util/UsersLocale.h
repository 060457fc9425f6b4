#pragma once

#include "util/ChildProcess.h"

#include <fcntl.h>
#include <unistd.h>
#include <QFile>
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
        // Forked as the other tests' children are: under qemu's user-mode emulation (the arm64 tests)
        // QProcess cannot start a program ("fork failure": the emulator refuses its clone flags).
        const std::string input = language.toStdString(), output = made.toStdString();
        const std::string log = folder_.filePath(QStringLiteral("localedef.log")).toStdString();
        const ChildOutcome localedef = RunInChild(
            [&] {
                const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0 || dup2(fd, STDERR_FILENO) < 0)
                    return 126;
                execlp("localedef", "localedef", "-i", input.c_str(), "-f", "UTF-8", output.c_str(), nullptr);
                return 127;
            },
            std::chrono::seconds(60));
        if (localedef.ExitStatus != 0) {
            QFile messages(QString::fromStdString(log));
            messages.open(QIODevice::ReadOnly);
            error_ = "localedef could not make " + name + " (status " + std::to_string(localedef.ExitStatus) +
                     "): " + messages.readAll().toStdString();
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
