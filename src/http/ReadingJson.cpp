#include "http/ReadingJson.h"

#include "os/ShortestDecimal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <string>

QByteArray ReadingJson(const CycleSnapshot& s, int64_t nowSeconds) {
    const bool shown = LiveReading(s);
    // A clock set back shows a reading from the future as new, not as a negative age.
    const auto age = static_cast<qint64>(std::max<int64_t>(nowSeconds - s.TimeSeconds, 0));
    QJsonObject reading{
        {QStringLiteral("temperature"), shown ? QJsonValue(ShortestDecimal(s.Value)) : QJsonValue()},
        {QStringLiteral("text"), shown ? QJsonValue(s.Text) : QJsonValue()},
        {QStringLiteral("time"), shown ? QJsonValue(s.Time) : QJsonValue()},
        {QStringLiteral("caption"), Caption(s)},
        {QStringLiteral("sensor"), QJsonValue()},
        {QStringLiteral("stale"), s.Stale},
        {QStringLiteral("age"), s.HasReading ? QJsonValue(age) : QJsonValue()},
    };
    if (s.Sensor)
        reading[QStringLiteral("sensor")] = QJsonObject{
            {QStringLiteral("vendor"), s.Sensor->Vendor},
            {QStringLiteral("product"), s.Sensor->Product},
            {QStringLiteral("vendor_id"), s.Sensor->VendorId},
            {QStringLiteral("product_id"), s.Sensor->ProductId},
        };
    return QJsonDocument(reading).toJson(QJsonDocument::Compact);
}

// Written by hand: a million points through QJsonArray would take a second on every poll.
QByteArray HistoryJson(const CycleSnapshot& s) {
    std::string out = "{\"points\":[";
    out.reserve(out.size() + s.History.size() * 24);
    char number[32];
    for (const HistoryPoint& point : s.History) {
        if (out.back() != '[')
            out += ',';
        out += '[';
        out.append(number, std::to_chars(number, number + sizeof number, point.Time).ptr);
        out += ',';
        out.append(number, std::to_chars(number, number + sizeof number, point.Value + 0.0f).ptr);
        out += ']';
    }
    out += "]}";
    return QByteArray::fromStdString(out);
}
