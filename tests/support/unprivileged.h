// Runs a piece of a test where permission checks apply: as root in a forked
// child that drops to the unprivileged user 65534, as any other user in a
// forked child of that user (already bound by permissions). Also the places
// such a child can reach: temporary directories and copies of programs.
#pragma once

#include <functional>
#include <string>

constexpr int UnprivilegedId = 65534;

// Whether the tests run as root, to whom permissions do not apply.
bool RunningAsRoot();

// Forks; as root the child drops to uid and gid 65534 (no supplementary
// groups), otherwise it keeps the test's user; it runs `body` and exits
// with its result. Returns the child's exit status, 128 + the signal if a
// signal ended it, or -1 when the child could not drop its privileges (the
// body has then not run).
int RunUnprivileged(const std::function<int()>& body);

// Forks and runs `body` in the child with the test's rights; returns the
// exit status as RunUnprivileged does (-1 only when it cannot fork).
int RunInChild(const std::function<int()>& body);

// As root, gives a path to uid and gid 65534 (not following a link); as any
// other user the path is the user's own already and stays so.
void GiveToUnprivileged(const char* path);

// Where the tests make their temporary directories: TMPDIR (or /tmp), but
// /tmp when running as root and user 65534 could not reach TMPDIR.
std::string TemporaryBase();

// A path by which the user a child runs as can execute `program`: as root a
// copy in a fresh 0755 directory (made once per program, removed when the
// test process ends), so that a checkout below a directory closed to others
// does not matter; as any other user the program itself.
std::string ReachableProgram(const std::string& program);
