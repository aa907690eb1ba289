// The run: clear the console, read the site configuration, lock the list
// directory, take one snapshot of the database, purge the old lists and
// write one list per CD.
#pragma once

// Never returns normally: ends by throwing RunEnded (see dos/error_stop.h)
// through NormalEnd, ErrorStop or the invalid-configuration end.
[[noreturn]] void RunCatalogue();
