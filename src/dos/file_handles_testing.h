// Test hook of the handle table: a read fault just above the host back
// ends, so that both platforms meet it the same way. Not for the program
// itself.
#pragma once

// After `goodReads` more reads (ReadHandle or ReadHandleAt) every read comes
// back with no bytes, as at the end of the file, until the fault is turned
// off with -1.
void SetReadEndFault(int goodReads);

// Called before every read of a handle (ReadHandle or ReadHandleAt) while
// set, so that a test may look at the files while they are open; nullptr
// turns it off.
void SetReadHook(void (*hook)());
