#include "os/HistoryLine.h"

namespace {

class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool Done() const { return at_ == text_.size(); }
    bool Take(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }
    // Between least and most decimal digits, and where they were.
    bool Digits(size_t least, size_t most, int& value, std::string_view* digits = nullptr) {
        value = 0;
        size_t count = 0;
        const size_t first = at_;
        while (count < most && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + (text_[at_++] - '0');
            ++count;
        }
        if (digits)
            *digits = text_.substr(first, count);
        return count >= least && !(at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9');
    }

private:
    std::string_view text_;
    size_t at_ = 0;
};

// What 255 sixteenths, the most a report's byte holds, are written as.
constexpr int MostHundredths = 255 * 625 / 100;

}  // namespace

std::optional<HistoryLine> ParseHistoryLine(std::string_view line) {
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    Cursor in(line);
    HistoryLine parsed;
    LocalTime& t = parsed.Stamp;
    int whole = 0, hundredths = 0;
    if (!(in.Digits(2, 2, t.Day) && in.Take(".") && in.Digits(2, 2, t.Month) && in.Take(".") &&
          in.Digits(1, 6, t.Year) && in.Take(", ") && in.Digits(2, 2, t.Hour) && in.Take(":") &&
          in.Digits(2, 2, t.Minute) && in.Take(":") && in.Digits(2, 2, t.Second) && in.Take(", ")))
        return std::nullopt;
    const bool negative = in.Take("-");
    // The sensor's whole degrees are one byte; its sixteenths are written as hundredths, "0" when
    // none, else at least two digits, and as many as a sensor's larger values give.
    std::string_view fraction;
    if (!in.Digits(1, 3, whole) || !in.Take(".") || !in.Digits(1, 4, hundredths, &fraction) ||
        (fraction.size() == 1 && hundredths != 0) || whole > 255 || hundredths > MostHundredths)
        return std::nullopt;
    in.Take(
        "\xB0"
        "C");
    if (!in.Done())
        return std::nullopt;
    // Cut to tenths as the reading cycle charts it: whole degrees and sixteenths, truncated.
    parsed.Value = static_cast<float>((whole * 10 + hundredths / 10) / 10.0);
    if (negative)
        parsed.Value = -parsed.Value;
    return parsed;
}
