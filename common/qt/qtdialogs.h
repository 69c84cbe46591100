#pragma once

#include "common/dialogs.h"

class QWidget;

namespace tavimo {

// The real dialogs, shown modally over `parent`.
class QtDialogs final : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    std::vector<LocalText> OpenFiles(const LocalText& title, const LocalText& filter,
                                     bool multiSelect) override;
    LocalText BrowseFolder(const LocalText& prompt) override;
    bool ChooseColor(std::int32_t& colour) override;

    // "desc|pattern;pattern" in Qt's "desc (pattern pattern)" form.
    static LocalText QtFilter(const LocalText& filter);

protected:
    int ShowMessage(const LocalText& text, const LocalText& title, int flags) override;

private:
    QWidget* parent_;
};

}  // namespace tavimo
