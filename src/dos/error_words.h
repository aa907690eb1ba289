// Error numbers in words, for the explanations of the error report and the
// site check.
#pragma once

#include <string>
#include <string_view>

// Short words for an error number, e.g. "path not found"; "error" for a
// number that has none.
std::string_view ErrorWords(int errorNumber);

// The cure for a refusal `errorNumber` of the DOS name `dosName`, in words,
// or empty when there is none to tell (host/names.h, HostCureFor); a file
// not found names the whole host path it was looked for at.
std::string CureWords(int errorNumber, std::string_view dosName);
