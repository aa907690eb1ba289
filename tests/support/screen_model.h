// A console back end in memory: Width x Height cells, for tests of the fit
// rule, wrapping, scrolling and where the error report lands.
#pragma once

#include <string>
#include <vector>

#include "dos/console.h"

class ScreenModel : public ConsoleBackEnd {
public:
    ScreenModel(int width, int height);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Clear() override;
    void EraseRow(int row) override;
    void Put(int row, int column, std::string_view bytes) override;
    void LineEnd(bool scroll) override;
    void Finish(int, int) override { finished_ = true; }

    // Row r (1-based) as its Width bytes; a blank cell is a space.
    std::string Row(int r) const;
    // The rows with trailing spaces removed, blank rows kept.
    std::vector<std::string> TrimmedRows() const;
    bool Finished() const { return finished_; }

private:
    int width_;
    int height_;
    std::vector<std::string> rows_;
    bool finished_ = false;
};
