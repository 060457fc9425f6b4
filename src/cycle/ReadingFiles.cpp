#include "cycle/ReadingCycle.h"

#include "cycle/FileWrites.h"
#include "cycle/TimeStamp.h"
#include "os/CodePage.h"

namespace {

// Lines are Windows-1251 and end with CR LF, as the programs that read these files expect.
std::string FileLine(const QString& text) { return ToWindows1251(text) + "\r\n"; }

// Without a working directory there is nowhere to write: the reading is only shown.
void Replace(const std::string& workDir, const char* name, const std::string& line, bool& leftoversRemoved) {
    if (workDir.empty())
        return;
    const std::string path = workDir + '/' + name;
    // Only a run killed in the middle of a write leaves temporary files, so they are looked for after
    // the first write that succeeds, not at every reading: a large folder would be listed every time.
    if (ReplaceFile(path, line) && !leftoversRemoved)
        leftoversRemoved = RemoveLeftoverTemporaries(path);
}

void Append(const std::string& workDir, const char* name, const std::string& line) {
    if (!workDir.empty())
        AppendToFile(workDir + '/' + name, line);
}

}  // namespace

QString ReadingCycle::MakeTimeStamp() const { return FormatTimeStamp(Clock::Current().LocalNow()); }

void ReadingCycle::WriteReadingFiles(const QString& ReadingText) {
    if (LastStamp.isEmpty())
        return;
    Replace(WorkDir, "KORVELIN.dat", FileLine(LastStamp + QStringLiteral(", ") + ReadingText + QStringLiteral("°C")),
            leftoversRemoved_);
    if (Counter == 0)
        return;
    ++CounterTicks;
    if (CounterTicks < Counter)
        return;
    CounterTicks = 0;
    Append(WorkDir, "KORVELIN.csv", FileLine(LastStamp + QStringLiteral(", ") + ReadingText));
}
