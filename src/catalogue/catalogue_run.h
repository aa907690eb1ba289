// The run: clear the console, read the site configuration, lock the list
// directory, take one snapshot of the database, write one list per CD under
// the run's own names, and at the end put them in place and purge the old
// lists.
#pragma once

// Never returns normally: ends by throwing RunEnded (see dos/error_stop.h)
// through NormalEnd, ErrorStop or the invalid-configuration end.
[[noreturn]] void RunCatalogue();
