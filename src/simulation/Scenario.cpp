#include "simulation/Scenario.h"

#include "os/RegularFile.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
    throw ScenarioError("line " + std::to_string(line) + ": " + what);
}

// Splits a line into words; a word may hold a double-quoted text with blanks. Stops at a "#" that
// stands outside quotes.
std::vector<std::string> Words(std::string_view line, int lineNo) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        if (i >= line.size() || line[i] == '#')
            break;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
            if (line[i] == '"') {
                const size_t close = line.find('"', i + 1);
                if (close == std::string_view::npos)
                    Fail(lineNo, "unclosed quote");
                word.append(line.substr(i, close - i + 1));
                i = close + 1;
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

template <typename T>
T Number(const std::string& text, int base, T max, int lineNo, const char* what) {
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > max)
        Fail(lineNo, std::string("bad ") + what + " '" + text + "'");
    return static_cast<T>(value);
}

double Seconds(const std::string& text, int lineNo, const char* what) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        Fail(lineNo, std::string("bad ") + what + " '" + text + "'");
    if (value > ScenarioStep::MaxSeconds)
        Fail(lineNo, std::string(what) + " '" + text + "' is beyond the longest wait the timers hold (" +
                         std::to_string(static_cast<int64_t>(ScenarioStep::MaxSeconds)) + " seconds)");
    return value;
}

// A text in double quotes, where \n stands for a line feed and \\ for a backslash: device strings
// may hold line feeds, and a scenario must be able to give one.
std::string Quoted(const std::string& value, int lineNo, const std::string& key) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"')
        Fail(lineNo, key + " needs a text in double quotes");
    std::string text;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        const bool escape = value[i] == '\\' && i + 2 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\');
        if (escape)
            text += value[++i] == 'n' ? '\n' : '\\';
        else
            text += value[i];
    }
    return text;
}

void ReadPlugAttributes(ScenarioStep& step, const std::vector<std::string>& words) {
    for (size_t i = 3; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos)
            Fail(step.Line, "expected key=value, got '" + words[i] + "'");
        const std::string key = words[i].substr(0, eq);
        const std::string value = words[i].substr(eq + 1);
        if (key == "vendor")
            step.Vendor = Quoted(value, step.Line, key);
        else if (key == "product")
            step.Product = Quoted(value, step.Line, key);
        else if (key == "vid")
            step.VendorId = Number<uint16_t>(value, 10, 0xFFFF, step.Line, "vid");
        else if (key == "pid")
            step.ProductId = Number<uint16_t>(value, 10, 0xFFFF, step.Line, "pid");
        else if (key == "feature")
            step.Feature = Number<uint16_t>(value, 10, 0xFFFF, step.Line, "feature");
        else
            Fail(step.Line, "unknown attribute '" + key + "'");
    }
}

}  // namespace

std::vector<ScenarioStep> ParseScenario(std::string_view text) {
    static const std::map<std::string, ScenarioStep::Action> actions = {
        {"plug", ScenarioStep::Action::Plug},     {"report", ScenarioStep::Action::Report},
        {"fail", ScenarioStep::Action::Fail},     {"hang", ScenarioStep::Action::Hang},
        {"unplug", ScenarioStep::Action::Unplug}, {"quit", ScenarioStep::Action::Quit}};

    std::vector<ScenarioStep> steps;
    int lineNo = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;

        const std::vector<std::string> words = Words(line, lineNo);
        if (words.empty())
            continue;
        ScenarioStep step;
        step.Line = lineNo;
        step.Seconds = Seconds(words[0], lineNo, "time");
        if (words.size() < 2 || !actions.contains(words[1]))
            Fail(lineNo, "expected plug, report, fail, hang, unplug or quit");
        step.What = actions.at(words[1]);
        if (step.What == ScenarioStep::Action::Quit) {
            if (words.size() != 2)
                Fail(lineNo, "quit takes nothing more");
            steps.push_back(std::move(step));
            continue;
        }
        if (words.size() < 3)
            Fail(lineNo, "missing device id");
        step.Id = words[2];
        switch (step.What) {
        case ScenarioStep::Action::Plug:
            ReadPlugAttributes(step, words);
            break;
        case ScenarioStep::Action::Report:
            for (size_t i = 3; i < words.size(); ++i)
                step.Bytes.push_back(Number<uint8_t>(words[i], 16, 0xFF, lineNo, "byte"));
            break;
        case ScenarioStep::Action::Hang:
            if (words.size() != 4)
                Fail(lineNo, "'hang' takes a device id and a number of seconds");
            step.HangSeconds = Seconds(words[3], lineNo, "hang time");
            break;
        default:
            if (words.size() != 3)
                Fail(lineNo, "'" + words[1] + "' takes only a device id");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

std::vector<ScenarioStep> LoadScenario(const std::string& fileName) {
    RegularFile file = ReadRegularFile(fileName, MaxScenarioBytes);
    switch (file.Why) {
    case RegularFile::Refusal::None:
        break;
    case RegularFile::Refusal::Missing:
    case RegularFile::Refusal::Unreadable:
        throw ScenarioError(std::string("cannot read it: ") + std::strerror(file.Error));
    case RegularFile::Refusal::Folder:
    case RegularFile::Refusal::NotRegular:
        throw ScenarioError("not a regular file");
    case RegularFile::Refusal::TooLarge:
        throw ScenarioError("longer than " + std::to_string(MaxScenarioBytes) + " bytes");
    }
    return ParseScenario(file.Bytes);
}
