#include "cycle/ReadingCycle.h"

#include "cycle/FileWrites.h"
#include "cycle/TimeStamp.h"
#include "os/CodePage.h"
#include "os/Log.h"

#include <cstring>

namespace {

// Lines are Windows-1251 and end with CR LF, as the programs that read these files expect.
std::string FileLine(const QString& text) { return ToWindows1251(text) + "\r\n"; }

// A file that cannot be written is told when it starts failing and when it is written again, not at
// every reading.
void TellWrite(WriteResult write, const std::string& path, bool& failing) {
    if (write.Written != failing)
        return;
    failing = !write.Written;
    if (write)
        Log::Change(path + ": written again");
    else
        Log::FailingChange(path + ": cannot be written" +
                           (write.Error ? std::string(": ") + std::strerror(write.Error) : ""));
}

}  // namespace

QString ReadingCycle::MakeTimeStamp() const { return FormatTimeStamp(Clock::Current().LocalNow()); }

// Without a working directory there is nowhere to write: the reading is only shown.
void ReadingCycle::Replace(const OutputFolder& folder, const char* name, const std::string& line) {
    if (WorkDir.empty())
        return;
    const std::string path = WorkDir + '/' + name;
    const WriteResult written = ReplaceFile(folder, name, line, FlushPresentFile ? Flush::BeforeRename : Flush::None);
    TellWrite(written, path, presentFailing_);
    if (!written)
        Tell([](CycleObserver& output) { output.FileWriteFailed(); });
    // Only a run killed in the middle of a write leaves temporary files, so they are looked for after
    // the first write that succeeds, not at every reading: a large folder would be listed every time.
    if (written && !leftoversRemoved_)
        leftoversRemoved_ = RemoveLeftoverTemporaries(path);
}

void ReadingCycle::Append(const OutputFolder& folder, const char* name, const std::string& line) {
    if (WorkDir.empty())
        return;
    const std::string path = WorkDir + '/' + name;
    const WriteResult written = history_.Append(folder, name, line);
    TellWrite(written, path, historyFailing_);
    if (!written)
        Tell([](CycleObserver& output) { output.FileWriteFailed(); });
}

// The metrics are a live view that nothing reads across a reboot: a power cut may leave them a few
// seconds old, and a flush at every change would cost the disk more than both reading files do.
void ReadingCycle::WriteMetricsFile(const std::string& path, const std::string& text) {
    TellWrite(ReplaceFile(path, text, 0644, Flush::None), path, metricsFailing_);
}

void ReadingCycle::WriteReadingFiles(const QString& ReadingText) {
    if (LastStamp.isEmpty())
        return;
    // Both files lie in the working folder, kept reached while its path leads to the same folder on
    // the same mount, where a walk would take them. A folder renamed, removed or replaced (by another,
    // by a link elsewhere) is walked to anew; between the two files it is met by the next reading, as
    // one swapped just after the history line would be. A path leading back to the same folder
    // through a link the walk would refuse in a sticky folder needs the folder renamed, which only its
    // owner may do there: the files go to no other place than before.
    const OutputFolder& folder = workFolder_.Reach(WorkDir);
    Replace(folder, "KORVELIN.dat", FileLine(LastStamp + QStringLiteral(", ") + ReadingText + QStringLiteral("°C")));
    if (Counter == 0)
        return;
    ++CounterTicks;
    if (CounterTicks < Counter)
        return;
    CounterTicks = 0;
    Append(folder, "KORVELIN.csv", FileLine(LastStamp + QStringLiteral(", ") + ReadingText));
}
