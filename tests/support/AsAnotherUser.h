#pragma once
// Work done under another user, as tests that run as root check what a user
// who is not the file's owner, or not in its group, gets.
#include <functional>
#include <vector>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs Work in a child process under the user Uid of group Gid, member also
// of Groups; true when it returned true there. What it raises counts as
// false, and the child ends without running any test after it.
inline bool SucceedsAs(uid_t Uid, gid_t Gid, const std::vector<gid_t> &Groups, const std::function<bool()> &Work)
{
    const pid_t Child = ::fork();
    if (Child == 0) {
        if (::setgroups(Groups.size(), Groups.data()) != 0 || ::setgid(Gid) != 0 || ::setuid(Uid) != 0)
            ::_exit(2);
        try {
            ::_exit(Work() ? 0 : 1);
        } catch (...) {
            ::_exit(1);
        }
    }
    int Status = 0;
    return Child > 0 && ::waitpid(Child, &Status, 0) == Child && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}
