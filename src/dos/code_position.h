// Code positions of the error report: module number * 65536 plus the
// position of the failing call within its module.
#pragma once

#include <cstdint>
#include <source_location>
#include <string_view>

// Module 1 is the file-area store, module 0 everything else. Within a module
// the position is the call's source line offset by a slot per source file,
// so that every call site differs and none is 0.
std::uint32_t CodePositionOf(const std::source_location& where);

// The same for a source file's path, as the compiler gives it, and a line.
std::uint32_t CodePositionAt(std::string_view file, std::uint32_t sourceLine);
