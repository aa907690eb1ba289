// Test hook of the names service: what a test needs to see of what a back
// end reads of directories. Not for the program itself.
#pragma once

// How many directory listings the back end has read from the host so far.
int HostListingReads();
