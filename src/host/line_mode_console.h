// Line mode: the console when standard output is neither a terminal nor a
// console window (a pipe, a file, a scheduler). The bytes go out as they
// are and each line end as the host ends text lines; a line goes out in one
// write with its line end. No width, nothing to clear.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "host/console.h"

class LineModeConsole final : public ConsoleBackEnd {
public:
    // `send` writes all of its bytes to standard output, giving up silently
    // on a failing stream; `lineEnd` is one or two bytes; `discardInput`,
    // when given, throws away keys typed and not yet read.
    LineModeConsole(void (*send)(std::string_view bytes), std::string_view lineEnd,
                    void (*discardInput)() = nullptr)
        : send_(send), lineEndSize_(std::min<std::size_t>(lineEnd.size(), 2)), discardInput_(discardInput) {
        std::copy_n(lineEnd.data(), lineEndSize_, lineEnd_);
    }

    int Width() const override { return 0; }
    int Height() const override { return 0; }
    bool LineMode() const override { return true; }
    void Clear() override {}
    void EraseRow(int) override {}
    void Put(int row, int column, std::string_view bytes) override;
    void LineEnd(bool scroll) override;
    // Both texts and the line end copied in, and sent in one write.
    void PutLine(int row, int column, std::string_view first, std::string_view second, bool scroll) override;
    void Flush() override;
    void DiscardPendingInput() override;
    // A last line without its line end gets one.
    void Finish(int row, int column) override;

private:
    // The held bytes are copied once into `out_`, which grows only for a
    // line longer than any before it.
    void MakeRoom(std::size_t size);

    void (*send_)(std::string_view);
    // The line end, copied as two bytes whatever its size: one store.
    char* PutLineEnd(char* at) const {
        std::memcpy(at, lineEnd_, 2);
        return at + lineEndSize_;
    }

    char lineEnd_[2] = {};
    std::size_t lineEndSize_;
    void (*discardInput_)();
    std::string out_;          // held bytes are its first `held_`
    std::size_t held_ = 0;
    bool atLineStart_ = true;
};
