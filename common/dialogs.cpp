/*
 * Passes each message to the subclass's ShowMessage, putting in the default title when none is
 * given.
 */
#include "common/dialogs.h"

#include "common/programfiles.h"

namespace tavimo {

int Dialogs::Message(const LocalText& text, const LocalText& title, int flags) {
    return ShowMessage(text, title.empty() ? Local("信息：") : title, flags);
}

}  // namespace tavimo
