#pragma once

// Every dialog and message box of the program goes through this interface, so that tests can
// answer them without a person.

#include <cstdint>
#include <vector>

#include "common/localtext.h"

namespace tavimo {

// Message box flags, as the program passes them.
enum MessageFlags : int { kMbOk = 0, kMbYesNo = 4, kMbWarning = 48 };
// Answers; only kAnswerYes counts as consent.
enum MessageAnswer : int { kAnswerOk = 1, kAnswerYes = 6, kAnswerNo = 7 };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; an empty title shows as "信息：". Returns the answer.
    int Message(const LocalText& text, const LocalText& title = {}, int flags = kMbOk);

    // Open-file dialog. `filter` is "description|pattern[;pattern]". Returns the chosen files,
    // none when cancelled.
    virtual std::vector<LocalText> OpenFiles(const LocalText& title, const LocalText& filter,
                                             bool multiSelect) = 0;

    // Folder browser with its prompt; empty when cancelled.
    virtual LocalText BrowseFolder(const LocalText& prompt) = 0;

    // Colour picker starting at `colour` (0x00BBGGRR); true with the new colour when chosen.
    virtual bool ChooseColor(std::int32_t& colour) = 0;

protected:
    virtual int ShowMessage(const LocalText& text, const LocalText& title, int flags) = 0;
};

}  // namespace tavimo
