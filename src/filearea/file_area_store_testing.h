// Test hook of the record store. Not for the program itself.
#pragma once

// The store closed, its record buffer zero and its base directory empty.
void ResetStoreForTests();
