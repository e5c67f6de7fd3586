// SPDX-License-Identifier: MIT
// The board I/O layer's test hook, for murv's own code and its tests (not
// installed: no program that uses the library has a use for it).
#ifndef QV5810IO_TESTHOOK_H
#define QV5810IO_TESTHOOK_H

#ifdef __cplusplus
extern "C" {
#endif

/*
 * Nonzero: the store of every clock register write and read-modify-write
 * (the bit and line writers) is left out, as on a machine where nothing
 * answers at the register's address and stores are dropped (the loads, the
 * lock and the NOPs still happen).  The program never sets it; a unit test
 * does, to see that the read-back after a store catches a store that did
 * not take.
 */
extern int qv_dropstores;

#ifdef __cplusplus
}
#endif

#endif
