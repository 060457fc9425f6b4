#include "http/ReadingJson.h"

#include "os/ShortestDecimal.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <charconv>
#include <cstring>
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
    if (s.Raw)
        reading[QStringLiteral("raw")] = shown ? QJsonValue(ShortestDecimal(*s.Raw)) : QJsonValue();
    if (!s.Name.isEmpty())
        reading[QStringLiteral("name")] = s.Name;
    if (s.Sensor)
        reading[QStringLiteral("sensor")] = QJsonObject{
            {QStringLiteral("vendor"), s.Sensor->Vendor},
            {QStringLiteral("product"), s.Sensor->Product},
            {QStringLiteral("vendor_id"), s.Sensor->VendorId},
            {QStringLiteral("product_id"), s.Sensor->ProductId},
        };
    return QJsonDocument(reading).toJson(QJsonDocument::Compact);
}

namespace {

void AppendNumber(std::string& out, auto number) {
    char text[32];
    out.append(text, std::to_chars(text, text + sizeof text, number).ptr);
}

}  // namespace

// Written by hand: ten thousand points through QJsonArray would take milliseconds on every poll.
QByteArray HistoryJson(const CycleSnapshot& s, uint64_t after) {
    const SharedHistory& history = s.History;
    const uint64_t first = after < history.Oldest() || after > history.Newest() ? history.Oldest() : after + 1;
    const uint64_t last = std::min(history.Newest(), first + HistoryAnswerPoints - 1);
    std::string out = "{\"points\":[";
    out.reserve(out.size() + (last + 1 - first) * 24 + 80);
    for (uint64_t number = first; number <= last; ++number) {
        if (number != first)
            out += ',';
        out += '[';
        AppendNumber(out, history[number].Time);
        out += ',';
        AppendNumber(out, history[number].Value + 0.0f);
        out += ']';
    }
    out += "],\"oldest\":";
    AppendNumber(out, history.Oldest());
    out += ",\"last\":";
    AppendNumber(out, std::max(last, first - 1));
    out += last < history.Newest() ? ",\"more\":true}" : ",\"more\":false}";
    return QByteArray::fromStdString(out);
}

std::optional<uint64_t> HistoryAfter(const char* text) {
    if (!text)
        return 0;
    const char* end = text + std::strlen(text);
    uint64_t after = 0;
    const auto [stop, error] = std::from_chars(text, end, after);
    if (error != std::errc() || stop != end || stop == text)
        return std::nullopt;
    return after;
}
