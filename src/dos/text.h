// Text: byte strings of at most MaxTextLength bytes in the DOS code page,
// never converted; and the trim and join rules.
#pragma once

#include <cstddef>
#include <source_location>
#include <string>
#include <string_view>

using Text = std::string;

constexpr std::size_t MaxTextLength = 16366;

// Removes from the start (end) every byte that occurs in `set`, stopping at
// the first that does not. An empty text or set leaves the text unchanged.
Text TrimSetLeft(std::string_view text, std::string_view set);
Text TrimSetRight(std::string_view text, std::string_view set);

// Removes leading spaces (20h) only.
Text TrimSpacesLeft(std::string_view text);

// a followed by b; a result longer than MaxTextLength is error 15.
Text JoinText(std::string_view a, std::string_view b,
              std::source_location where = std::source_location::current());
