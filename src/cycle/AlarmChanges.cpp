#include "cycle/ReadingCycle.h"

#include "os/Clock.h"

// Whatever keeps valid readings away (no device, a sensor unplugged from it, failing or hung reads),
// the time since the last one is all that counts, so this runs on a timer of its own as well as on
// each tick.
void ReadingCycle::CheckStaleAlarm() {
    if (!Alarm || stopped_)
        return;
    const AlarmState before = Alarm->State();
    const AlarmNotice notice = Alarm->CheckStale(Clock::Current().SteadyMs());
    if (notice == AlarmNotice::None)
        return;
    face_.ShowAlarm(notice);
    TellAlarmChange(before, QStringLiteral("-"));
}

void ReadingCycle::TellAlarmChange(AlarmState before, const QString& readingText) {
    if (!Alarm || Alarm->State() == before)
        return;
    const AlarmState state = Alarm->State();
    Tell([state, &readingText](CycleObserver& output) { output.AlarmChanged(state, readingText); });
}
