#pragma once

// Dialogs answered by the test: each call is recorded, and answers are taken from queues
// (message boxes answer OK, or No to a question, when none is queued; file dialogs cancel).

#include <deque>
#include <string>
#include <vector>

#include "common/dialogs.h"

namespace tavimo {

class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        LocalText text, title;
        int flags;
    };

    std::vector<LocalText> OpenFiles(const LocalText& title, const LocalText& filter,
                                     bool multiSelect) override {
        openCalls.push_back({title, filter, multiSelect ? 1 : 0});
        if (fileAnswers.empty()) return {};
        std::vector<LocalText> answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
    LocalText BrowseFolder(const LocalText& prompt) override {
        folderPrompts.push_back(prompt);
        if (folderAnswers.empty()) return {};
        LocalText answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }
    bool ChooseColor(std::int32_t& colour) override {
        if (colorAnswers.empty()) return false;
        colour = colorAnswers.front();
        colorAnswers.pop_front();
        return true;
    }

    std::vector<Shown> messages;
    std::vector<Shown> openCalls;  // text = title, title = filter, flags = multi-select
    std::vector<LocalText> folderPrompts;
    std::deque<int> messageAnswers;
    std::deque<std::vector<LocalText>> fileAnswers;
    std::deque<LocalText> folderAnswers;
    std::deque<std::int32_t> colorAnswers;

protected:
    int ShowMessage(const LocalText& text, const LocalText& title, int flags) override {
        messages.push_back({text, title, flags});
        if (!messageAnswers.empty()) {
            const int answer = messageAnswers.front();
            messageAnswers.pop_front();
            return answer;
        }
        return flags == kMbYesNo ? kAnswerNo : kAnswerOk;
    }
};

}  // namespace tavimo
