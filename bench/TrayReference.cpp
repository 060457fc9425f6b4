// The least a tray program does, to measure Korvelin's start-up and idle cost against: a window
// shown at start and hidden after the seconds given (as Korvelin's AutoHide does), an icon in the
// notification area, and a timer every two seconds that puts a new text into the icon's hint.
//   korvelin-bench-tray-reference [HIDE_SECONDS [RESIDENT_MB]]
// RESIDENT_MB holds that much more memory resident, untouched after the start: on a machine whose
// hypervisor charges each wake-up by the process's resident size, a reference as large as Korvelin
// tells that charge apart from the work of a reading.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <vector>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int hideAfter = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;
    const std::size_t residentMb = argc > 2 ? QString::fromLocal8Bit(argv[2]).toUInt() : 0;
    const std::vector<char> resident(residentMb << 20, 1);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Reference"));
    window.resize(300, 200);
    window.show();
    QTimer::singleShot(hideAfter * 1000, &window, &QWidget::hide);

    QPixmap picture(16, 16);
    picture.fill(Qt::blue);
    QSystemTrayIcon icon{QIcon(picture)};
    icon.show();

    int ticks = 0;
    QTimer reading;
    QObject::connect(&reading, &QTimer::timeout, [&] { icon.setToolTip(QString::number(++ticks)); });
    reading.start(2000);
    return application.exec();
}
