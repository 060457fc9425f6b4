#pragma once

#include "cycle/CycleObserver.h"

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <optional>
#include <string>

// [ALARM] Command run at each change of the alarm's state, with the state ("high", "low", "ok",
// "stale") and the reading's text ("31.50", "-" when stale) after its own words; never through a
// shell, never two at once, never waited for. A change while one runs is kept, the latest only, and
// run once it has ended. A run that outlasts TimeLimitMs is asked to end (SIGTERM), then killed.
// Each run's end is logged once: its exit status and the first line it wrote.
class AlarmCommandOutput : public CycleObserver {
public:
    static constexpr int TimeLimitMs = 10'000;
    static constexpr int KillAfterMs = 2'000;      // after SIGTERM
    static constexpr qsizetype LongestLine = 200;  // of the output's first line, as logged

    AlarmCommandOutput(QStringList command, QString workDir, int timeLimitMs = TimeLimitMs);
    ~AlarmCommandOutput() override;

    void AlarmChanged(AlarmState state, const QString& readingText) override;

private:
    void Run(const QStringList& arguments);
    void Ended();
    std::string RunName() const;  // "alarm command /usr/local/bin/alarm high 31.50: "

    QStringList command_;
    QString workDir_;
    int timeLimitMs_;
    QStringList running_;                 // the state and reading of the run going on
    std::optional<QStringList> pending_;  // the latest change that came meanwhile
    QProcess process_;
    QTimer timeLimit_;
    bool timedOut_ = false, failedToStart_ = false;
};
