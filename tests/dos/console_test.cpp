// Tests of the console core over the screen model: the fit rule, eager
// wrapping, scrolling, clearing, numbers, and the ends of a run that the
// writers raise (break request, pending arithmetic error).
#include "dos/console.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "dos/break_request.h"
#include "dos/code_position.h"
#include "dos/error_stop.h"
#include "support/screen_model.h"

namespace {

// A screen model that also counts the calls the core makes besides cells.
class CountingScreen : public ScreenModel {
public:
    using ScreenModel::ScreenModel;
    void Flush() override { ++flushes; }
    void DiscardPendingInput() override { ++discards; }
    int flushes = 0;
    int discards = 0;
};

class ConsoleTest : public ::testing::Test {
protected:
    // Ten columns and three rows are small enough for short texts to reach the wrap and the
    // scroll.
    void SetUp() override { Use(10, 3); }

    // The back end is handed back while screen_ still exists, since members die after TearDown. A
    // break request or arithmetic error left pending would end the run of a later test at its
    // first write.
    void TearDown() override {
        SetConsoleBackEnd(previous_);
        ClearBreakRequest();
        ClearPendingArithmeticError();
    }

    // Starts a case afresh: a blank screen, counters at 0 and the cursor at row 1, column 1. The
    // console is given a bare pointer, so screen_ has to own the model for as long as it is
    // installed.
    void Use(int width, int height) {
        screen_ = std::make_unique<CountingScreen>(width, height);
        SetConsoleBackEnd(screen_.get());
    }

    CountingScreen& Screen() { return *screen_; }

private:
    // Set while the fixture is constructed, which is before SetUp installs a screen, so it holds
    // the back end from before the test.
    ConsoleBackEnd* previous_ = CurrentConsoleBackEnd();
    std::unique_ptr<CountingScreen> screen_;
};

// The kind decides which field counts: text for Text, number for Number, neither for LineEnd and
// Clear.
struct Step {
    enum Kind { Text, Number, LineEnd, Clear } kind;
    std::string text;
    std::int64_t number = 0;
};

Step T(std::string text) { return {Step::Text, std::move(text)}; }
Step N(std::int64_t n) { return {Step::Number, {}, n}; }
const Step EOL{Step::LineEnd, {}};
const Step CLS{Step::Clear, {}};

// The row and column are the cursor after the last step, counted from 1. Rows are compared without
// their trailing blanks, so a blank written at the end of a row shows in the column alone.
struct ScreenCase {
    const char* name;
    int width;
    int height;
    std::vector<Step> steps;
    std::vector<std::string> rows;   // trimmed
    int row;
    int column;
};

TEST_F(ConsoleTest, PlacesTextByFitRuleWrapAndScroll) {
    const std::string progress = "Processing Offline CD #";
    // With "abc" on a row of 10, seven columns are left. Seven more characters stay and fill the
    // row, which wraps at once to row 2, column 1; eight move to the next row whole. Thirteen fit
    // on no row, so they are split in place, seven and six. A number is written with a trailing
    // blank and, unless negative, a leading one: after "ab", 7 takes columns 3 to 5 and leaves the
    // cursor at 6. The progress text has 23 characters, so with " 1 " it fills 26 columns exactly.
    const ScreenCase cases[] = {
        {"text of exactly W fills the row and wraps at once", 10, 3,
         {T("0123456789")}, {"0123456789", "", ""}, 2, 1},
        {"text ending on the last column stays on the row", 10, 3,
         {T("abc"), T("defghij")}, {"abcdefghij", "", ""}, 2, 1},
        {"text one column too long moves to the next row", 10, 3,
         {T("abc"), T("defghijk")}, {"abc", "defghijk", ""}, 2, 9},
        {"text of exactly W after others moves to the next row and fills it", 10, 3,
         {T("abc"), T("0123456789")}, {"abc", "0123456789", ""}, 3, 1},
        {"text longer than W wraps in place", 10, 3,
         {T("abc"), T("ABCDEFGHIJKLM")}, {"abcABCDEFG", "HIJKLM", ""}, 2, 7},
        {"text longer than W wraps over several rows", 4, 4,
         {T("x"), T("0123456789")}, {"x012", "3456", "789", ""}, 3, 4},
        {"eager wrap on the bottom row scrolls", 10, 3,
         {EOL, EOL, T("0123456789")}, {"", "0123456789", ""}, 3, 1},
        {"fit rule on the bottom row scrolls", 10, 3,
         {EOL, EOL, T("abcdef"), T("ghijk")}, {"", "abcdef", "ghijk"}, 3, 6},
        {"line end on the bottom row scrolls", 10, 3,
         {T("A"), EOL, T("B"), EOL, T("C"), EOL, T("D")}, {"B", "C", "D"}, 3, 2},
        {"line end at column 1 leaves an empty row", 10, 3,
         {T("A"), EOL, EOL, T("B")}, {"A", "", "B"}, 3, 2},
        {"control bytes are cells, not interpreted", 10, 3,
         {T(std::string("a\nb\r\0c\x1b", 7))}, {std::string("a\nb\r\0c\x1b", 7), "", ""}, 1, 8},
        {"clear blanks the screen and homes the cursor", 10, 3,
         {T("abc"), EOL, T("def"), CLS, T("X")}, {"X", "", ""}, 1, 2},
        {"number 7 is space, digit, space", 10, 3,
         {T("ab"), N(7)}, {"ab 7", "", ""}, 1, 6},
        {"negative number keeps its sign", 10, 3,
         {N(-5)}, {"-5", "", ""}, 1, 4},
        {"number obeys the fit rule", 10, 3,
         {T("abcdefgh"), N(12)}, {"abcdefgh", " 12", ""}, 2, 5},
        {"progress line of CD 1 is 26 characters", 80, 25,
         {T(progress), N(1)}, {progress + " 1"}, 1, 27},
        {"progress line of CD 10 is 27 characters", 80, 25,
         {T(progress), N(10)}, {progress + " 10"}, 1, 28},
        {"progress line filling a 26-column row wraps at once", 26, 3,
         {T(progress), N(1)}, {progress + " 1", "", ""}, 2, 1},
        {"progress number moves to the next row on 25 columns", 25, 3,
         {T(progress), N(1)}, {progress, " 1", ""}, 2, 4},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Use(c.width, c.height);
        for (const Step& step : c.steps) {
            switch (step.kind) {
                case Step::Text: WriteConsoleText(step.text); break;
                case Step::Number: WriteConsoleNumber(step.number); break;
                case Step::LineEnd: EndConsoleLine(); break;
                case Step::Clear: ClearConsole(); break;
            }
        }
        std::vector<std::string> rows = Screen().TrimmedRows();
        // Cuts the rows below those listed, which are therefore not checked. The small screens
        // list all their rows.
        rows.resize(c.rows.size());   // the 80 x 25 cases list the top rows only
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(ConsoleRow(), c.row);
        EXPECT_EQ(ConsoleColumn(), c.column);
    }
}

// A screen whose width changes at its next line end, as a terminal's may
// between rows, or right after the first bytes shown on it (in the middle
// of a row); its cells stay 10 wide.
class ResizingScreen : public ScreenModel {
public:
    // The model underneath keeps 10 columns and 3 rows; width is merely what the core is told when
    // it asks.
    ResizingScreen(int width, int widthAfter, bool inTheRow = false)
        : ScreenModel(10, 3), width_(width), widthAfter_(widthAfter), inTheRow_(inTheRow) {}
    int Width() const override { return width_; }
    // The cells are stored before the width changes, so the first bytes of a row are placed under
    // the old width and those after them meet the new one.
    void Put(int row, int column, std::string_view bytes) override {
        ScreenModel::Put(row, column, bytes);
        if (inTheRow_) width_ = widthAfter_;
    }
    // A wrap passes through here as well as a written line end, which is how a full row brings in
    // the new width.
    void LineEnd(bool scroll) override {
        ScreenModel::LineEnd(scroll);
        width_ = widthAfter_;
    }

private:
    int width_;
    int widthAfter_;
    bool inTheRow_;
};

TEST_F(ConsoleTest, ARowKeepsItsWidthAndTheNextTakesTheNewOne) {
    struct Case {
        const char* name;
        int width;
        int widthAfter;
        bool inTheRow;
        std::vector<std::string> texts;
        std::vector<std::string> rows;
        int row;
        int column;
    };
    // In the first case "abcdef" and "ghij" fill 10 columns and wrap; the width is then 4, so
    // "klmnop" splits into "klmn" and "op". In the second, a width of 0 means no wrapping: "efgh"
    // stays on its row with the cursor at column 5. In the third, "defgh" would not fit a width of
    // 4, but the row began with 10 and still has seven columns free.
    const Case cases[] = {
        {"narrower from the next row: the first fills 10, the next wraps at 4", 10, 4, false,
         {"abcdef", "ghij", "klmnop"}, {"abcdefghij", "klmn", "op"}, 3, 3},
        {"no width after a wrap: the rest stays on the new row", 4, 0, false,
         {"abcdefgh"}, {"abcd", "efgh", ""}, 2, 5},
        {"narrower in the middle of a row: the row keeps 10", 10, 4, true,
         {"abc", "defgh"}, {"abcdefgh", "", ""}, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResizingScreen screen(c.width, c.widthAfter, c.inTheRow);
        SetConsoleBackEnd(&screen);
        for (const std::string& text : c.texts) WriteConsoleText(text);
        EXPECT_EQ(screen.TrimmedRows(), c.rows);
        EXPECT_EQ(ConsoleRow(), c.row);
        EXPECT_EQ(ConsoleColumn(), c.column);
        // The screen is local to this pass of the loop, so the console has to let go of it before
        // it is destroyed.
        SetConsoleBackEnd(nullptr);
    }
}

// A screen model that also logs every call the core makes on it.
class LoggingScreen : public ScreenModel {
public:
    using ScreenModel::ScreenModel;
    // The position and bytes of each piece are logged, so two ways of writing that leave the same
    // cells but cut the text differently do not compare equal.
    void Put(int row, int column, std::string_view bytes) override {
        log.push_back("put " + std::to_string(row) + "," + std::to_string(column) + " " + std::string(bytes));
        ScreenModel::Put(row, column, bytes);
    }
    void LineEnd(bool scroll) override {
        // Tells a line end on the last row from one further up, which the cells alone may not
        // show.
        log.push_back(scroll ? "scroll" : "line end");
        ScreenModel::LineEnd(scroll);
    }
    void Flush() override { log.push_back("flush"); }
    std::vector<std::string> log;
};

// The line in one call makes the very calls of its text, number and line
// end, wherever the cursor stands: on a fresh row, on the last row, where
// the line fills the row exactly or needs the fit rule, without a width.
TEST_F(ConsoleTest, ALineInOneCallIsItsTextNumberAndLineEnd) {
    struct Case {
        const char* name;
        int width;
        int height;
        std::string before;   // text shown first on the row
        int lineEnds;         // line ends before it
        std::string text;
        std::int64_t number;
    };
    const std::string progress = "Processing Offline CD #";
    // The widths follow from the 23 characters of the progress text. After "abcd" it ends at
    // column 27 of 30, and " 12 " needs four columns where three are left, so the number goes to
    // the next row. Two line ends on three rows put the cursor on the last row, where the closing
    // line end scrolls.
    const Case cases[] = {
        {"fresh row", 80, 25, "", 0, progress, 17},
        {"last row scrolls", 80, 3, "", 2, progress, 9999},
        {"one column short of the row", 27, 3, "", 0, progress, 1},
        {"filling the row exactly wraps", 26, 3, "", 0, progress, 1},
        {"number by the fit rule", 25, 3, "", 0, progress, 1},
        {"after text on the row", 30, 3, "abcd", 0, progress, 12},
        {"no width", 0, 0, std::string(300, 'x'), 0, progress, -5},
        {"empty text", 10, 3, "", 1, "", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> logs[2];
        int cursors[2][2];
        // Pass 0 writes the three parts separately and gives the reference; pass 1 makes the
        // single call. Both start from the same preparation on a screen of their own.
        for (int oneCall = 0; oneCall < 2; ++oneCall) {
            LoggingScreen screen(c.width, c.height);
            SetConsoleBackEnd(&screen);
            for (int i = 0; i < c.lineEnds; ++i) EndConsoleLine();
            if (!c.before.empty()) WriteConsoleText(c.before);
            // Drops the calls made by the preparation, so that the logs hold nothing but the line
            // under test.
            screen.log.clear();
            if (oneCall != 0) {
                WriteConsoleLine(c.text, c.number);
            } else {
                WriteConsoleText(c.text);
                WriteConsoleNumber(c.number);
                EndConsoleLine();
            }
            logs[oneCall] = screen.log;
            cursors[oneCall][0] = ConsoleRow();
            cursors[oneCall][1] = ConsoleColumn();
            SetConsoleBackEnd(nullptr);
        }
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_EQ(cursors[1][0], cursors[0][0]);
        EXPECT_EQ(cursors[1][1], cursors[0][1]);
    }
}

// Three columns are left after "abcdefg". The fit rule would move the eight characters of "Error
// 53" to row 2; report bytes are split instead, "Err" and "or 53". The break request is neither
// acted on nor used up, so a report can still be shown while one is pending.
TEST_F(ConsoleTest, ReportBytesWrapWithoutFitRuleOrBreakTest) {
    WriteConsoleText("abcdefg");
    RequestBreak();
    ShowConsoleBytes("Error 53");
    EXPECT_EQ(Screen().TrimmedRows(), (std::vector<std::string>{"abcdefgErr", "or 53", ""}));
    EXPECT_EQ(ConsoleColumn(), 6);
    EXPECT_TRUE(BreakRequested());
}

// Texts and numbers are sent with their line end, so that a progress line
// goes out in one piece; line ends, clears and the report bytes at once.
TEST_F(ConsoleTest, TextIsFlushedWithItsLineEnd) {
    WriteConsoleText("ab");
    WriteConsoleNumber(3);
    EXPECT_EQ(Screen().flushes, 0);
    EndConsoleLine();
    EXPECT_EQ(Screen().flushes, 1);
    ShowConsoleBytes("x");
    EXPECT_EQ(Screen().flushes, 2);
    ClearConsole();
    EXPECT_EQ(Screen().flushes, 3);
    // Text without a line end stays unsent until FlushConsole is called.
    WriteConsoleText("c");
    FlushConsole();
    EXPECT_EQ(Screen().flushes, 4);
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. ADD_FAILURE is
// used because FAIL returns without a value and would not compile in a function that returns one;
// the test then goes on with an empty RunEnded.
RunEnded CatchRunEnd(void (*body)()) {
    try {
        body();
    } catch (const RunEnded& end) {
        return end;
    }
    ADD_FAILURE() << "the run did not end";
    return {};
}

TEST_F(ConsoleTest, BreakRequestEndsTheRunInsteadOfWriting) {
    struct Writer {
        const char* name;
        void (*write)();
    };
    const Writer writers[] = {
        {"text", [] { WriteConsoleText("abc"); }},
        {"number", [] { WriteConsoleNumber(4); }},
        {"line", [] { WriteConsoleLine("abc", 4); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // A new screen for each writer, so that the count of discards starts at 0 again.
        Use(10, 3);
        WriteConsoleText("x");
        RequestBreak();
        const RunEnded end = CatchRunEnd(w.write);
        EXPECT_EQ(end.exitStatus, ExitBreak);
        EXPECT_EQ(end.errorNumber, 0);
        // Ending the run uses up the request and throws away pending input once. The "x" written
        // before it stays, and the cursor has not moved from column 2.
        EXPECT_FALSE(BreakRequested());
        EXPECT_EQ(Screen().discards, 1);
        EXPECT_EQ(Screen().TrimmedRows(), (std::vector<std::string>{"x", "", ""}));
        EXPECT_EQ(ConsoleColumn(), 2);
    }
}

// Two line ends take the cursor from row 1 to row 3 although a request is pending. It stays
// pending, and no input is discarded until a writer acts on it.
TEST_F(ConsoleTest, LineEndAndClearIgnoreBreakRequest) {
    WriteConsoleText("abc");
    RequestBreak();
    EndConsoleLine();
    EndConsoleLine();
    EXPECT_EQ(ConsoleRow(), 3);
    ClearConsole();
    EXPECT_EQ(ConsoleRow(), 1);
    EXPECT_EQ(Screen().TrimmedRows(), (std::vector<std::string>{"", "", ""}));
    EXPECT_TRUE(BreakRequested());
    EXPECT_EQ(Screen().discards, 0);
}

// The number is not written and the report follows on the next row, with
// the code position of the writer's call; a line in one call shows its text
// first.
TEST_F(ConsoleTest, PendingArithmeticErrorStopsNumberAtCallSite) {
    struct Writer {
        const char* name;
        void (*write)(std::source_location);
        std::string firstRow;
    };
    // The location is passed on explicitly. Left to its default argument, the writer would record
    // the place inside the lambda instead of the one the test compares with.
    const Writer writers[] = {
        {"number", [](std::source_location here) { WriteConsoleNumber(5, here); }, ""},
        {"line", [](std::source_location here) { WriteConsoleLine("ab", 5, here); }, "ab"},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        // Wide enough for the whole report on one row: "Error 6 at pgm-ctr: " alone takes 20
        // columns and would wrap on the usual 10.
        Use(40, 3);
        NoteArithmeticError(6);
        const std::source_location here = std::source_location::current();
        RunEnded end;
        try {
            w.write(here);
            ADD_FAILURE() << "the run did not end";
        } catch (const RunEnded& e) {
            end = e;
        }
        EXPECT_EQ(end.errorNumber, 6);
        EXPECT_EQ(end.codePosition, CodePositionOf(here));
        // Raising the error also clears it, so it ends one run and not the next.
        EXPECT_EQ(PendingArithmeticError(), 0);
        EXPECT_EQ(Screen().TrimmedRows(),
                  (std::vector<std::string>{w.firstRow, "Error 6 at pgm-ctr: " + std::to_string(CodePositionOf(here)),
                                            ""}));
    }
}

// With both pending, the break wins: no report is shown, and the arithmetic error is still noted
// as 6 afterwards. TearDown clears it.
TEST_F(ConsoleTest, BreakRequestComesBeforePendingArithmeticError) {
    NoteArithmeticError(6);
    RequestBreak();
    const RunEnded end = CatchRunEnd([] { WriteConsoleNumber(5); });
    EXPECT_EQ(end.exitStatus, ExitBreak);
    EXPECT_EQ(end.errorNumber, 0);
    EXPECT_EQ(PendingArithmeticError(), 6);
    EXPECT_EQ(Screen().TrimmedRows(), (std::vector<std::string>{"", "", ""}));
}

TEST_F(ConsoleTest, FinishHandsTheCursorToTheBackEnd) {
    struct FinishRecorder : ScreenModel {
        using ScreenModel::ScreenModel;
        void Finish(int r, int c) override {
            row = r;
            column = c;
        }
        // The cursor counts from 1, so 0 here means that Finish was not called.
        int row = 0;
        int column = 0;
    } recorder(10, 3);
    SetConsoleBackEnd(&recorder);
    WriteConsoleText("abc");
    EndConsoleLine();
    WriteConsoleText("de");
    FinishConsole();
    EXPECT_EQ(recorder.row, 2);
    EXPECT_EQ(recorder.column, 3);
}

}  // namespace
