#pragma once

#include "widgets/Application.h"

#include <functional>
#include <vector>

// Message boxes answered at once, remembered for the test to look at.
class RecordedBoxes : public Application::MessageBoxes {
public:
    struct Box {
        QString Caption, Text;
        bool Error;
    };
    void Message(const QString& caption, const QString& text) override {
        Shown.push_back({caption, text, false});
        if (DuringMessage)
            DuringMessage();
    }
    void Error(const QString& caption, const QString& text) override { Shown.push_back({caption, text, true}); }

    std::vector<Box> Shown;
    std::function<void()> DuringMessage;  // runs while a box would be open
};
