// What korvelind's start-up is measured against: a bare QCoreApplication with one timer, as precise
// and as long as the service's reading timer, that says so on stderr when it first ticks and then
// waits to be ended.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [] { std::fputs("tick\n", stderr); });
    timer.start(2000);
    return application.exec();
}
