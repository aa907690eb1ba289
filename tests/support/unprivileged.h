// Runs a piece of a test in a forked child: as the unprivileged user
// 65534 (so that permission checks apply though the tests run as root), or
// with the test's own rights (to change process limits without touching the
// test process).
#pragma once

#include <functional>

constexpr int UnprivilegedId = 65534;

// Forks; the child drops to uid and gid 65534 (no supplementary groups),
// runs `body` and exits with its result. Returns the child's exit status,
// 128 + the signal if a signal ended it, or -1 when the child could not
// drop its privileges (the body has then not run).
int RunUnprivileged(const std::function<int()>& body);

// Forks and runs `body` in the child with the test's rights; returns the
// exit status as RunUnprivileged does (-1 only when it cannot fork).
int RunInChild(const std::function<int()>& body);

// Gives a path to uid and gid 65534 (not following a link).
void GiveToUnprivileged(const char* path);
