// SPDX-License-Identifier: MIT
// The one retry rule after a failed read or write of murv's own: again
// after an interrupted call, and after a wait for a descriptor left
// non-blocking.  Only a failed call comes here: a cold file
// (CMakeLists.txt).
#include <errno.h>
#include <poll.h>

#include "base/report.h"

// Waits with poll(2) until fd is ready for events: 0, or the errno of a
// failed poll.
static int waitready(int fd, short events)
{
    struct pollfd p = {fd, events, 0};
    for (;;) {
        if (poll(&p, 1, -1) >= 0)
            return 0;
        if (errno != EINTR)
            return errno ? errno : EIO;
    }
}

int retryio(int fd, short events)
{
    if (errno == EINTR)
        return 0;
    // A descriptor the parent left non-blocking: wait until it is ready,
    // as a blocking one would.
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return waitready(fd, events);
    return errno ? errno : EIO;
}
