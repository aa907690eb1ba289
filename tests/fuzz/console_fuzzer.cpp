// Fuzz target: the console over the in-memory screen. The input gives a
// screen size and then a script of texts, numbers, line ends and clears;
// after each step the cursor, and at the end every cell, must be what a
// plain model of the screen gives: a text that would run past the last
// column but fits on a row starts on the next row, each byte is one cell,
// the cursor goes to the next row after the last column, and a line end on
// the last row moves the screen up. A screen of no width never wraps and
// never scrolls, nor does one of no height.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dos/console.h"
#include "support/screen_model.h"

namespace {

struct PlainScreen {
    int width;
    int height;
    std::vector<std::string> rows;
    int row = 1;
    int column = 1;

    PlainScreen(int w, int h) : width(w), height(h), rows(static_cast<std::size_t>(h), std::string(static_cast<std::size_t>(w), ' ')) {}

    void Clear() {
        for (std::string& r : rows) r.assign(static_cast<std::size_t>(width), ' ');
        row = 1;
        column = 1;
    }
    void LineEnd() {
        if (width > 0 && height > 0 && row == height) {
            rows.erase(rows.begin());
            rows.emplace_back(static_cast<std::size_t>(width), ' ');
        } else {
            ++row;
        }
        column = 1;
    }
    void Text(const std::string& text) {
        if (width > 0 && text.size() <= static_cast<std::size_t>(width) &&
            static_cast<std::size_t>(column - 1) + text.size() > static_cast<std::size_t>(width))
            LineEnd();
        for (char c : text) {
            if (width == 0) {
                if (column < INT_MAX) ++column;
                continue;
            }
            if (row <= height) rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = c;
            if (++column > width) LineEnd();
        }
    }
};

void Check(bool holds, const char* what, int step) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s (step %d)\n", what, step);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int width = data[0] % 100;
    const int height = data[1] % 40;
    ScreenModel screen(width, height);
    PlainScreen plain(width, height);
    SetConsoleBackEnd(&screen);
    ClearConsole();
    std::size_t at = 2;
    for (int step = 1; at < size; ++step) {
        const std::uint8_t op = data[at++];
        switch (op % 4) {
            case 0: {   // a text of up to 255 bytes
                const std::size_t extra = at < size ? data[at++] % 128u : 0u;
                const std::size_t length = std::min<std::size_t>(op / 4 + extra, size - at);
                const std::string text(reinterpret_cast<const char*>(data) + at, length);
                at += length;
                WriteConsoleText(text);
                plain.Text(text);
                break;
            }
            case 1: {   // a number: a space before one that is not negative, one after each
                std::int64_t n = 0;
                const std::size_t length = std::min<std::size_t>(sizeof n, size - at);
                std::memcpy(&n, data + at, length);
                at += length;
                if (op & 4) n %= 100000;
                WriteConsoleNumber(n);
                plain.Text((n < 0 ? "" : " ") + std::to_string(n) + " ");
                break;
            }
            case 2:
                EndConsoleLine();
                plain.LineEnd();
                break;
            default:
                ClearConsole();
                plain.Clear();
                break;
        }
        Check(ConsoleRow() == plain.row && ConsoleColumn() == plain.column, "the cursor", step);
    }
    for (int r = 1; r <= height; ++r) Check(screen.Row(r) == plain.rows[static_cast<std::size_t>(r - 1)], "a row of the screen", r);
    SetConsoleBackEnd(nullptr);
    return 0;
}
