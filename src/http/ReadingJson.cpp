#include "http/ReadingJson.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <charconv>
#include <string>

namespace {

// The shortest decimal that reads back as the single-precision value: 10.2, not 10.199999809265137.
// Minus zero goes out as 0.
double ShortestDecimal(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value + 0.0f).ptr;
    return std::stod(std::string(text, end));
}

}  // namespace

QByteArray ReadingJson(const CycleSnapshot& s) {
    const bool shown = s.State == SensorState::Reading;
    QJsonObject reading{
        {QStringLiteral("temperature"), shown ? QJsonValue(ShortestDecimal(s.Value)) : QJsonValue()},
        {QStringLiteral("text"), shown ? QJsonValue(s.Text) : QJsonValue()},
        {QStringLiteral("time"), shown ? QJsonValue(s.Time) : QJsonValue()},
        {QStringLiteral("caption"), Caption(s)},
        {QStringLiteral("sensor"), QJsonValue()},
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
