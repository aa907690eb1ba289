// The site check's report: its lines on standard output, its warnings, the
// words its lines share, and where the run it looks at would end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace site_check {

// Where a run would end: the first failure in the run's order.
struct RunEnd {
    int status = 0;
    std::string where;
    int cd = 0;   // the CD whose list it stops at, 0 when not at a list

    void At(int error, std::string place, int atCd = 0) {
        if (status == 0) *this = RunEnd{error, std::move(place), atCd};
    }
};

// Every stop of a run leaves the lists as they were.
inline constexpr std::string_view ChangingNoList = ", changing no list";

// One line of the report.
void Line(std::string text);

// One line of the report that warns of a mistake: "warning: " and `text`.
void Warn(const std::string& text);

// DOS bytes as code page 437 glyphs in UTF-8, in double quotes.
std::string Quoted(std::string_view dosBytes);

// "error N (its words)".
std::string ErrorText(int error);

// `n` and the word for one or for many.
std::string Count(std::size_t n, std::string_view one, std::string_view many);

// The first few items joined by spaces, and how many more there are.
std::string FirstOf(const std::vector<std::string>& items);

}  // namespace site_check
