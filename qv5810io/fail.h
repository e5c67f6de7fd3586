// SPDX-License-Identifier: MIT
// The failure return of the board I/O layer's functions (not installed: it
// is no part of the layer's interface).
#ifndef QV5810IO_FAIL_H
#define QV5810IO_FAIL_H

#ifdef __cplusplus
extern "C" {
#endif

// errno set to err, and result returned: a function's failure, its value
// and its errno in one call.  Called on failure paths only, never between
// a clock store and its NOPs.
int qv_fail(int err, int result);

#ifdef __cplusplus
}
#endif

#endif
