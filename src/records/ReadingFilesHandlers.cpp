#include "app/Unit.h"

#include "os/CodePage.h"
#include "records/FileWrites.h"
#include "records/TimeStamp.h"
#include "widgets/GradientLabel.h"

namespace {

// Lines are Windows-1251 and end with CR LF, as the programs that read these files expect.
std::string FileLine(const QString& text) { return ToWindows1251(text) + "\r\n"; }

std::string FilePath(const QString& workDir, const char* name) {
    return (workDir + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit().toStdString();
}

}  // namespace

QString TFormMain::MakeTimeStamp() const { return FormatTimeStamp(Clock::Current().LocalNow()); }

void TFormMain::WriteReadingFiles(const QString& ReadingText) {
    if (LastStamp.isEmpty())
        return;
    ReplaceFile(FilePath(WorkDir, "KORVELIN.dat"), FileLine(LastStamp + QStringLiteral(", ") + Temperature->Caption()));
    if (Counter == 0)
        return;
    ++CounterTicks;
    if (CounterTicks < Counter)
        return;
    CounterTicks = 0;
    AppendToFile(FilePath(WorkDir, "KORVELIN.csv"), FileLine(LastStamp + QStringLiteral(", ") + ReadingText));
}
