// On Windows the tests run with their own user's rights only: their
// temporary directories are that user's.
#include "support/unprivileged.h"

#include <filesystem>

std::string TemporaryBase() { return std::filesystem::temp_directory_path().string(); }
