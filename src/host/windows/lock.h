// The Windows back end's directory lock, as far as tests need it.
#pragma once

#include <string>

#include "host/names.h"

// The name of the machine-wide mutex that stands for `directory` (from
// HostDirectoryOf): the same for every spelling of the directory. Empty when
// the directory cannot be opened.
std::wstring DirectoryLockName(const HostName& directory);
