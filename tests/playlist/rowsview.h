#pragma once

// A view that holds the rows and the selection as a list box would, for tests of the model and
// the editor without a window.

#include <vector>

#include "playlist/playlist.h"

namespace tavimo {

class RowsView : public PlaylistView {
public:
    void RowAppended(std::string_view text) override { rows.emplace_back(text); }
    void RowRemoved(int row) override {
        rows.erase(rows.begin() + row);
        if (row == selected) {
            selected = -1;
        } else if (row < selected) {
            --selected;
        }
    }
    void RowsCleared() override {
        rows.clear();
        selected = -1;
    }
    int SelectedRow() const override { return selected; }
    void SelectRow(int row) override {
        selected = row >= 0 && row < static_cast<int>(rows.size()) ? row : -1;
    }

    std::vector<LocalText> rows;
    int selected = -1;
};

}  // namespace tavimo
