// Windows tests under Wine reaching the host below it: whether they run
// under Wine, a file's host path, and host programs (ln, chattr) for what
// Windows calls cannot make there.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

bool UnderWine();

// The host's path of a Windows path under Wine; empty elsewhere.
std::string HostPathOf(const std::filesystem::path& path);

// Starts a host program under Wine (which starts Unix programs too, but
// does not wait for them) and waits until `done` holds, for at most five
// seconds. False when it cannot be started or `done` never held.
bool RunOnHost(std::wstring commandLine, const std::function<bool()>& done);
