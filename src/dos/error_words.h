// Error numbers in words, for the explanations of the error report and the
// site check.
#pragma once

#include <string_view>

// Short words for an error number, e.g. "path not found"; "error" for a
// number that has none.
std::string_view ErrorWords(int errorNumber);
