// The screen model: a console back end of Width x Height byte cells in
// memory, for tests that look at what lands where on the screen.
#include "support/screen_model.h"

#include <algorithm>
#include <cstddef>

// Negative sizes become 0, which gives a screen without cells. Every row holds exactly width_
// bytes from here on, and the other methods keep it so.
ScreenModel::ScreenModel(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      rows_(static_cast<std::size_t>(height_), std::string(static_cast<std::size_t>(width_), ' ')) {}

void ScreenModel::Clear() {
    for (std::string& row : rows_) row.assign(static_cast<std::size_t>(width_), ' ');
}

void ScreenModel::EraseRow(int row) {
    if (row >= 1 && row <= height_) rows_[static_cast<std::size_t>(row - 1)].assign(static_cast<std::size_t>(width_), ' ');
}

// Cells outside the screen are dropped.
void ScreenModel::Put(int row, int column, std::string_view bytes) {
    // A start outside the screen drops the whole text, even if its tail would reach a visible
    // column.
    if (row < 1 || row > height_ || column < 1 || column > width_) return;
    std::string& cells = rows_[static_cast<std::size_t>(row - 1)];
    const std::size_t start = static_cast<std::size_t>(column - 1);
    // Clips at the right edge without wrapping: with width 80 and column 78, five bytes shrink to
    // three. Replacing equal lengths keeps the row's width.
    const std::size_t count = std::min(bytes.size(), cells.size() - start);
    cells.replace(start, count, bytes.substr(0, count));
}

void ScreenModel::LineEnd(bool scroll) {
    // Without scrolling nothing moves, since the model keeps no cursor. With it the top row is
    // lost and a blank one enters below, so the row count stays the same.
    if (!scroll || rows_.empty()) return;
    rows_.erase(rows_.begin());
    rows_.emplace_back(static_cast<std::size_t>(width_), ' ');
}

std::string ScreenModel::Row(int r) const {
    if (r < 1 || r > height_) return {};
    return rows_[static_cast<std::size_t>(r - 1)];
}

std::vector<std::string> ScreenModel::TrimmedRows() const {
    std::vector<std::string> trimmed;
    trimmed.reserve(rows_.size());
    for (const std::string& row : rows_) {
        // For an all-blank row the search gives npos, which becomes an empty string.
        const std::size_t end = row.find_last_not_of(' ');
        trimmed.push_back(end == std::string::npos ? std::string() : row.substr(0, end + 1));
    }
    return trimmed;
}
