/*
 * Runs an outside program for alarm changes and logs how each run went, with one QProcess and one
 * timer for all runs. AlarmChanged starts a run at once or parks the change in pending_. Signals
 * of the process and the timer then lead to Ended, which logs the run before it starts the parked
 * change. The flags and running_ describe the current run and are set afresh by Run.
 */
#include "cycle/AlarmCommandOutput.h"

#include "os/Log.h"

#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <utility>

AlarmCommandOutput::AlarmCommandOutput(QStringList command, QString workDir, int timeLimitMs)
    : command_(std::move(command)), workDir_(std::move(workDir)), timeLimitMs_(timeLimitMs) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardInputFile(QProcess::nullDevice());
    timeLimit_.setSingleShot(true);
    // One timer serves both steps: its first firing asks the program to end and rearms it, the
    // second kills. With the default limits SIGTERM goes out after 10,000 ms and the kill follows
    // 2,000 ms later.
    QObject::connect(&timeLimit_, &QTimer::timeout, [this] {
        if (!std::exchange(timedOut_, true)) {
            process_.terminate();
            timeLimit_.start(KillAfterMs);
        } else {
            process_.kill();
        }
    });
    QObject::connect(&process_, &QProcess::finished, [this] { Ended(); });
    // QProcess emits no finished for a program that never started, so that case calls Ended
    // itself. After a crash finished does come, and calling Ended here as well would log the run
    // twice.
    QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart_ = true;
            Ended();
        }
    });
}

// The program's end does not wait for a command still running: it is killed, and told so.
AlarmCommandOutput::~AlarmCommandOutput() {
    // Disconnected first, because waitForFinished emits finished, and Ended would then start a
    // parked change during destruction.
    process_.disconnect();
    timeLimit_.disconnect();
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished();
    Log::Warning(RunName() + "killed at the end");
}

std::string AlarmCommandOutput::RunName() const {
    return "alarm command " + QFile::encodeName(command_.front()).toStdString() + " " +
           running_.join(u' ').toStdString() + ": ";
}

void AlarmCommandOutput::AlarmChanged(AlarmState state, const QString& readingText) {
    const QStringList arguments{QString::fromLatin1(AlarmStateName(state)), readingText};
    if (process_.state() != QProcess::NotRunning)
        pending_ = arguments;
    else
        Run(arguments);
}

void AlarmCommandOutput::Run(const QStringList& arguments) {
    running_ = arguments;
    timedOut_ = failedToStart_ = false;
    if (!workDir_.isEmpty())
        process_.setWorkingDirectory(workDir_);
    process_.start(command_.front(), command_.mid(1) + arguments);
    timeLimit_.start(timeLimitMs_);
}

namespace {

// Why the program did not start: in the system's words when it is gone or no longer executable since
// the settings were read, the same under every Qt release; else in Qt's.
std::string StartFailure(const QString& program, const QString& qtReason) {
    if (access(QFile::encodeName(program).constData(), X_OK) != 0)
        return std::strerror(errno);
    return qtReason.toStdString();
}

}  // namespace

void AlarmCommandOutput::Ended() {
    timeLimit_.stop();
    const QByteArray output = process_.readAll();
    const std::string firstLine = output.left(output.indexOf('\n')).left(LongestLine).toStdString();
    const std::string line = RunName();
    // A run stopped by the time limit may also end by a signal, so timedOut_ is tested before
    // CrashExit. A program that catches SIGTERM and exits with 0 is still logged as stopped.
    if (failedToStart_)
        Log::Warning(line + "could not be started: " + StartFailure(command_.front(), process_.errorString()));
    else if (timedOut_)
        Log::Warning(line + "stopped after " + std::to_string(timeLimitMs_) + " ms" +
                     (firstLine.empty() ? "" : ": " + firstLine));
    else if (process_.exitStatus() == QProcess::CrashExit)
        Log::Warning(line + "ended by a signal" + (firstLine.empty() ? "" : ": " + firstLine));
    else if (process_.exitCode() != 0)
        Log::Warning(line + "exit status " + std::to_string(process_.exitCode()) +
                     (firstLine.empty() ? "" : ": " + firstLine));
    else
        Log::Change(line + "exit status 0" + (firstLine.empty() ? "" : ": " + firstLine));
    // Emptied before the run starts, so no change is run twice. If "ok" and then "low" arrive
    // while "high" runs, only "low" follows.
    if (pending_)
        Run(*std::exchange(pending_, std::nullopt));
}
