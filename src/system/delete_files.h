// The delete-by-pattern service: deletes every match of a pattern or ends the
// run through the error stop.
#pragma once

#include <source_location>
#include <string_view>

// Takes the first 256 characters of the pattern (an empty one is error 5),
// appends "*.*" to a pattern ending in ":" or "\", and deletes every regular
// file or link that matches. Nothing matching is 53, a missing directory 76,
// a match that cannot be deleted (read-only) 75; earlier matches stay deleted.
void DeleteFiles(std::string_view pattern,
                 std::source_location where = std::source_location::current());
