// Line mode over the host's standard output.
#include "host/line_mode_console.h"

void LineModeConsole::Put(int, int, std::string_view bytes) {
    if (bytes.empty()) return;
    out_.append(bytes);
    atLineStart_ = false;
}

void LineModeConsole::LineEnd(bool) {
    out_ += lineEnd_;
    atLineStart_ = true;
}

void LineModeConsole::Flush() {
    if (out_.empty()) return;
    send_(out_);
    out_.clear();
}

void LineModeConsole::DiscardPendingInput() {
    if (discardInput_ != nullptr) discardInput_();
}

void LineModeConsole::Finish(int, int) {
    if (!atLineStart_) LineEnd(false);
    Flush();
}
