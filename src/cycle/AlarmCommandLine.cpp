/*
 * Turns the alarm command line from the settings into words, the first replaced by the absolute
 * path of an executable file. An empty list means that no command is run; a complaint is added
 * only if the line held something unusable.
 */
#include "cycle/AlarmCommandLine.h"

#include "os/VisibleText.h"

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <utility>

// Quotes only switch splitting at blanks off and on, even inside a word: a"b c"d gives the single
// word ab cd.
std::optional<QStringList> SplitCommandLine(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false, quoted = false;
    for (const QChar c : line) {
        if (c == u'"') {
            quoted = !quoted;
            // Makes "" count as an empty word.
            inWord = true;
        } else if (!quoted && (c == u' ' || c == u'\t')) {
            if (std::exchange(inWord, false))
                words << std::exchange(word, {});
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words << word;
    return words;
}

QStringList ReadAlarmCommand(const ProfileReader& ini, const std::string& workDir,
                             std::vector<std::string>& complaints) {
    const QString line = ini.Text("ALARM", "Command", "");
    const std::optional<QStringList> words = SplitCommandLine(line);
    const auto complain = [&](const std::string& why) {
        complaints.push_back("[ALARM] Command " + QuotedText(line.toStdString()) + " " + why + "; no command is run");
        return QStringList();
    };
    if (!words)
        return complain("has a double quote that is not closed");
    if (words->isEmpty())
        return {};
    const QString& name = words->front();
    QString program;
    // A relative name with a slash starts from workDir if that is set, while a bare name is
    // searched for in PATH.
    if (name.contains(u'/'))
        program = QDir::cleanPath(
            name.startsWith(u'/') || workDir.empty() ? name : QFile::decodeName(workDir.c_str()) + u'/' + name);
    else
        program = QStandardPaths::findExecutable(name);
    const QFileInfo file(program);
    if (program.isEmpty() || !file.exists())
        return complain("names no program that exists");
    // Directories can pass the X_OK check too, hence isFile.
    if (!file.isFile() || access(QFile::encodeName(program).constData(), X_OK) != 0)
        return complain("names " + QuotedText(program.toStdString()) + ", which is not an executable file");
    QStringList command = *words;
    command.front() = file.absoluteFilePath();
    return command;
}
