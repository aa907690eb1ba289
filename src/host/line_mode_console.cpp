// Line mode over the host's standard output.
#include "host/line_mode_console.h"

#include <algorithm>
#include <cstring>

// Gathers output in one buffer: Put and LineEnd only hold bytes there, while PutLine, Flush and
// Finish send what is held and leave the buffer for reuse.
void LineModeConsole::MakeRoom(std::size_t size) {
    // With a 10-byte buffer, 8 held and 30 to add, this gives 38, not 20. The bytes may move, so
    // callers take out_.data() afterwards.
    out_.resize(std::max(2 * out_.size(), held_ + size));
}

void LineModeConsole::Put(int, int, std::string_view bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > out_.size() - held_) MakeRoom(bytes.size());
    std::memcpy(out_.data() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
    atLineStart_ = false;
}

void LineModeConsole::LineEnd(bool) {
    // Two even for a one-byte line end, since PutLineEnd stores both bytes regardless.
    if (2 > out_.size() - held_) MakeRoom(2);
    held_ = static_cast<std::size_t>(PutLineEnd(out_.data() + held_) - out_.data());
    atLineStart_ = true;
}

void LineModeConsole::PutLine(int, int, std::string_view first, std::string_view second, bool) {
    const std::size_t size = first.size() + second.size() + 2;
    if (size > out_.size() - held_) MakeRoom(size);
    char* at = out_.data() + held_;
    std::memcpy(at, first.data(), first.size());
    at += first.size();
    std::memcpy(at, second.data(), second.size());
    at = PutLineEnd(at + second.size());
    atLineStart_ = true;
    // From the buffer's front, so text held by earlier Put calls leaves ahead of this line.
    send_(std::string_view(out_.data(), static_cast<std::size_t>(at - out_.data())));
    held_ = 0;
}

void LineModeConsole::Flush() {
    if (held_ == 0) return;
    send_(std::string_view(out_.data(), held_));
    held_ = 0;
}

void LineModeConsole::DiscardPendingInput() {
    if (discardInput_ != nullptr) discardInput_();
}

void LineModeConsole::Finish(int, int) {
    if (!atLineStart_) LineEnd(false);
    Flush();
}
