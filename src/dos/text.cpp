// The trim and join rules for texts.
#include "dos/text.h"

#include "dos/error_stop.h"
#include "host/error_numbers.h"

Text TrimSetLeft(std::string_view text, std::string_view set) {
    if (set.empty()) return Text(text);
    std::size_t first = text.find_first_not_of(set);
    // An empty or wholly trimmed text gives npos, and substr(npos) would throw.
    return first == std::string_view::npos ? Text() : Text(text.substr(first));
}

Text TrimSetRight(std::string_view text, std::string_view set) {
    if (set.empty()) return Text(text);
    std::size_t last = text.find_last_not_of(set);
    // The last kept index plus one is the length: "ab  " trimmed of spaces has last 1 and keeps 2
    // bytes.
    return last == std::string_view::npos ? Text() : Text(text.substr(0, last + 1));
}

Text TrimSpacesLeft(std::string_view text) { return TrimSetLeft(text, " "); }

Text JoinText(std::string_view a, std::string_view b, std::source_location where) {
    // Checked before the result is allocated; a sum of exactly 16366 still passes.
    if (a.size() + b.size() > MaxTextLength) ErrorStop(ErrStringTooLong, {}, where);
    Text joined;
    joined.reserve(a.size() + b.size());
    joined.append(a);
    joined.append(b);
    return joined;
}
