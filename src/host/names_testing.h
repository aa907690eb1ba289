// Test hooks of the names service: what a test needs to see or reset of
// what a back end keeps of directories. Not for the program itself.
#pragma once

// Drops what the back end keeps of directories, for tests that change them
// behind the program's back.
void HostForgetNames();

// How many directory listings the back end has read from the host so far.
int HostListingReads();
