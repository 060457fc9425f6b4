#include "widgets/DesktopNotification.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
constexpr uchar CriticalUrgency = 2;

bool ServiceThere(const QDBusConnection& bus) {
    const QDBusConnectionInterface* daemon = bus.interface();
    if (!daemon)
        return false;
    if (daemon->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

// The picture as the "image-data" hint wants it: width, height, row stride, alpha, bits per sample,
// samples per pixel and the RGBA bytes. It needs no icon installed under a name.
struct ImageData {
    QImage Rgba;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ImageData& image) {
    const QImage& rgba = image.Rgba;
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << static_cast<int>(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ImageData&) { return argument; }

}  // namespace

bool SendDesktopNotification(const QString& summary, const QString& body, const QImage& picture) {
    qDBusRegisterMetaType<ImageData>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !ServiceThere(bus))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(Service, QStringLiteral("/org/freedesktop/Notifications"),
                                                       Service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(CriticalUrgency));
    if (!picture.isNull())
        hints.insert(QStringLiteral("image-data"),
                     QVariant::fromValue(ImageData{picture.convertToFormat(QImage::Format_RGBA8888)}));
    call << QStringLiteral("Korvelin") << 0u << QString() << summary << body << QStringList() << hints << -1;
    return bus.send(call);
}
