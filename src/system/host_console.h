// The console back ends over the host: the terminal, when standard output is
// one, and line mode otherwise.
#pragma once

#include <memory>

#include "textrules/console.h"

// Chooses the back end for standard output. The terminal back end takes the
// terminal's size (80 x 25 when it gives none), turns key echo off for the
// run and puts the terminal back as it found it in Finish.
std::unique_ptr<ConsoleBackEnd> MakeHostConsole();
