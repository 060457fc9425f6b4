#pragma once

#include "app/Unit.h"
#include "hid/FeatureReader.h"
#include "mock/FixedClock.h"
#include "mock/RecordedBoxes.h"
#include "mock/TestTrayHost.h"
#include "os/Timer.h"
#include "simulation/SimulatedHid.h"
#include "widgets/Application.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <functional>
#include <memory>

// A real main window on simulated devices, in a fresh working directory, with a fixed clock,
// answered message boxes and a notification area of the test's own.
class FormTest : public ::testing::Test {
protected:
    FormTest() {
        chmod(QFile::encodeName(markDir.path()).constData(), 0700);
        workDir = QDir(work.path()).absolutePath();
        Clock::Install(&clock);
        Application::InstallMessageBoxes(&boxes);
        Application::ClearTermination();
        TrayHost::Install(&tray);
    }
    ~FormTest() override {
        form.reset();
        Clock::Install(nullptr);
        Application::InstallMessageBoxes(nullptr);
        TrayHost::Install(nullptr);
    }

    // Writes KORVELIN.ini into the working directory; call before Start().
    void WriteSettings(const QByteArray& text) {
        QFile file(workDir + "/KORVELIN.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Starts the window, which learns its working directory from currentDirectory: by default the
    // test's own directory. present: devices already there when the window is made.
    TFormMain& Start(std::string (*currentDirectory)() = nullptr,
                     const std::function<void(SimulatedHid&)>& present = {}) {
        auto backend = std::make_unique<SimulatedHid>();
        hid = backend.get();
        if (present)
            present(*hid);
        currentWorkDir = QFile::encodeName(workDir).toStdString();
        if (currentDirectory == nullptr)
            currentDirectory = [] { return currentWorkDir; };
        form = std::make_unique<TFormMain>(Environment{std::move(backend), {markDir.path()}, currentDirectory});
        Deliver();
        return *form;
    }

    // Lets queued device notices reach the window, as the event loop would.
    static void Deliver() { QCoreApplication::processEvents(); }

    // One tick of the reading timer, carried through to its end: the read on the reader's thread,
    // then the rest of the cycle here.
    void Tick() {
        form->Cycle.TimerGetTempTimer(form->Cycle.TimerGetTemp);
        AwaitRead();
    }
    void AwaitRead() {
        while (form->Cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    SimulatedHid::Sensor& Plug(const std::string& id, const QString& product = "Thermo",
                               std::vector<uint8_t> report = {0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0}) {
        SimulatedHid::Sensor sensor;
        sensor.Product = product;
        sensor.Vendor = "Acme";
        sensor.VendorId = 5824;
        sensor.ProductId = 1503;
        sensor.Report = std::move(report);
        SimulatedHid::Sensor& plugged = hid->Plug(id, std::move(sensor));
        Deliver();
        return plugged;
    }

    void Unplug(const std::string& id) {
        hid->Unplug(id);
        Deliver();
    }

    QByteArray ReadWorkFile(const QString& name) const {
        QFile file(workDir + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir work, markDir;
    QString workDir;
    FixedClock clock;
    RecordedBoxes boxes;
    TestTrayHost tray;
    SimulatedHid* hid = nullptr;
    std::unique_ptr<TFormMain> form;

    static inline std::string currentWorkDir;
};
