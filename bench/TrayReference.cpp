// The least a tray program does, to measure Korvelin's start-up and idle cost against: a window
// shown at start and hidden after the seconds given (as Korvelin's AutoHide does), an icon in the
// notification area, and a timer every two seconds that puts a new text into the icon's hint.
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int hideAfter = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5;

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
