// The console back ends over standard output on Windows. When standard
// output is a console, the screen is the console's window (not its whole
// buffer): cells are written at the console's own cursor as code page 437
// glyphs, scrolling moves the window's rows up in place, and the output mode
// and a visible cursor are given back at the end. Elsewhere (a file, a pipe) line mode writes the
// bytes as they are, a line end as CR LF.
#include "host/console.h"

#include <windows.h>

#include <string>

#include "host/cp437.h"
#include "host/line_mode_console.h"

namespace {

// Sends all of `out` to standard output. A failing write (a closed pipe)
// drops the rest: the run goes on without its console.
void SendAll(std::string_view out) {
    HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!out.empty()) {
        const DWORD chunk = out.size() > 0x10000 ? 0x10000 : static_cast<DWORD>(out.size());
        DWORD written = 0;
        if (!::WriteFile(handle, out.data(), chunk, &written, nullptr) || written == 0) break;
        out.remove_prefix(written);
    }
}

// Keys typed and not yet read are thrown away when a break is honoured.
void DiscardTypedKeys() { ::FlushConsoleInputBuffer(::GetStdHandle(STD_INPUT_HANDLE)); }

class WindowConsole : public ConsoleBackEnd {
public:
    WindowConsole(HANDLE out, DWORD mode, const CONSOLE_SCREEN_BUFFER_INFO& info)
        : handle_(out), savedMode_(mode), attributes_(info.wAttributes) {
        left_ = info.srWindow.Left;
        top_ = info.srWindow.Top;
        width_ = info.srWindow.Right - info.srWindow.Left + 1;
        height_ = info.srWindow.Bottom - info.srWindow.Top + 1;
        if (width_ <= 0 || height_ <= 0) {
            width_ = 80;
            height_ = 25;
        }
        if (!::GetConsoleCursorInfo(handle_, &savedCursor_)) savedCursor_ = {25, TRUE};
        // Writing the last column leaves the cursor there instead of moving
        // it on (and scrolling the buffer on its last row): rows end where
        // the console core says.
        ::SetConsoleMode(handle_, mode & ~static_cast<DWORD>(ENABLE_WRAP_AT_EOL_OUTPUT));
        ownsMode_ = true;
    }

    ~WindowConsole() override { RestoreMode(); }

    WindowConsole(const WindowConsole&) = delete;
    WindowConsole& operator=(const WindowConsole&) = delete;

    int Width() const override { return width_; }
    int Height() const override { return height_; }

    void Clear() override {
        for (int row = 1; row <= height_; ++row) BlankRow(row);
        ::SetConsoleTextAttribute(handle_, attributes_);
        MoveTo(1, 1);
    }

    void EraseRow(int row) override {
        BlankRow(row);
        MoveTo(row, 1);
    }

    void Put(int row, int column, std::string_view bytes) override {
        if (bytes.empty()) return;
        std::wstring glyphs;
        glyphs.reserve(bytes.size());
        for (const char b : bytes) glyphs += static_cast<wchar_t>(Cp437CodePoint(static_cast<unsigned char>(b)));
        MoveTo(row, column);
        DWORD written = 0;
        ::WriteConsoleW(handle_, glyphs.data(), static_cast<DWORD>(glyphs.size()), &written, nullptr);
    }

    // On the last row the window's rows move up one and the last becomes
    // blank; the buffer above and below the window is left alone. The
    // console's cursor follows at once, so that whatever else writes to the
    // console meanwhile appears where the next text will.
    void LineEnd(bool scroll) override {
        if (scroll) ScrollUp();
        MoveTo(scroll ? height_ : row_ + 1, 1);
    }

    void DiscardPendingInput() override { DiscardTypedKeys(); }

    // Whatever follows starts at column 1 of a row of its own: the cursor's
    // row when it stands at column 1, the row below otherwise.
    void Finish(int row, int column) override {
        if (column != 1) {
            if (row >= height_) {
                ScrollUp();
                row = height_;
            } else {
                ++row;
            }
        }
        MoveTo(row, 1);
        CONSOLE_CURSOR_INFO visible = savedCursor_;
        visible.bVisible = TRUE;
        ::SetConsoleCursorInfo(handle_, &visible);
        RestoreMode();
    }

private:
    COORD Cell(int row, int column) const {
        return COORD{static_cast<SHORT>(left_ + column - 1), static_cast<SHORT>(top_ + row - 1)};
    }

    void BlankRow(int row) {
        DWORD done = 0;
        ::FillConsoleOutputCharacterW(handle_, L' ', static_cast<DWORD>(width_), Cell(row, 1), &done);
        ::FillConsoleOutputAttribute(handle_, attributes_, static_cast<DWORD>(width_), Cell(row, 1), &done);
    }

    void MoveTo(int row, int column) {
        ::SetConsoleCursorPosition(handle_, Cell(row, column));
        row_ = row;
    }

    void ScrollUp() {
        if (height_ == 1) {
            BlankRow(1);
            return;
        }
        const SMALL_RECT window{static_cast<SHORT>(left_), static_cast<SHORT>(top_),
                                static_cast<SHORT>(left_ + width_ - 1), static_cast<SHORT>(top_ + height_ - 1)};
        SMALL_RECT moved = window;
        moved.Top = static_cast<SHORT>(top_ + 1);
        CHAR_INFO blank{};
        blank.Char.UnicodeChar = L' ';
        blank.Attributes = attributes_;
        ::ScrollConsoleScreenBufferW(handle_, &moved, &window, Cell(1, 1), &blank);
    }

    void RestoreMode() {
        if (!ownsMode_) return;
        ownsMode_ = false;
        ::SetConsoleMode(handle_, savedMode_);
    }

    HANDLE handle_;
    DWORD savedMode_;
    WORD attributes_;
    CONSOLE_CURSOR_INFO savedCursor_{};
    int left_ = 0;
    int top_ = 0;
    int width_ = 80;
    int height_ = 25;
    int row_ = 1;   // the console cursor's row
    bool ownsMode_ = false;
};

}  // namespace

std::unique_ptr<ConsoleBackEnd> MakeHostConsole() {
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out != INVALID_HANDLE_VALUE && out != nullptr && ::GetConsoleMode(out, &mode) &&
        ::GetConsoleScreenBufferInfo(out, &info)) {
        return std::make_unique<WindowConsole>(out, mode, info);
    }
    return std::make_unique<LineModeConsole>(SendAll, "\r\n", DiscardTypedKeys);
}
