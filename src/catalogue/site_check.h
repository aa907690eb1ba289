// romlist --check: what a run would do with the site of the current
// directory, found without changing anything and told in plain lines on
// standard output.
#pragma once

// Reads romlist.cfg as a run does and reports the configuration, where the
// base directory, FAREA.DAT and the list directory lead on the host, what is
// in FAREA.DAT, what the purge would delete and leave, which lists a run
// would write as they are, change, add or leave gone, a warning line for
// each mistake it sees in the site, and how a run would end. Returns the
// exit status that run would end with: 0 when it would go through, 1 for an
// invalid CD count, the error number otherwise; warnings change nothing of
// it. Creates, deletes and writes nothing.
int RunSiteCheck();
