// Work killed with SIGKILL at a moment it names itself, as a user's kill or a
// power cut would stop it: what it was writing stays behind as it was.
#pragma once

#include "platform/db/db.h"

#include <csignal>
#include <functional>

#include <sys/wait.h>
#include <unistd.h>

namespace killed_child {

// Runs work in a child process, which calls ready() at the moment it is to
// be killed, and kills it there with SIGKILL. True when the child got there.
inline bool kill_when_ready(const std::function<void(const std::function<void()>& ready)>& work)
{
    db::Connection::close_idle();  // no connection may cross the fork
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(pipe_fds[0]);
        work([&] {
            (void)!::write(pipe_fds[1], "y", 1);
            for (;;) ::pause();
        });
        ::_exit(1);
    }
    ::close(pipe_fds[1]);
    char answer = 0;
    const bool ready = ::read(pipe_fds[0], &answer, 1) == 1 && answer == 'y';
    ::close(pipe_fds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return ready && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace killed_child
