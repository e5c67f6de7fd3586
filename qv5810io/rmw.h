// SPDX-License-Identifier: MIT
// The read-modify-write of one register, for the writers of the board I/O
// layer (not installed: it is no part of the layer's interface).
#ifndef QV5810IO_RMW_H
#define QV5810IO_RMW_H

#include <stdint.h>

#include "qv5810io/qv5810io.h"
#include "qv5810io/testhook.h"

// One load and one store, both of the register's own width: the bits of
// mask take those of bits, every other bit keeps what the register holds.
// The caller holds the lock: another writer between the load and the store
// would have its change undone.
template <typename T> inline void rmw(volatile T *reg, uint32_t mask, uint32_t bits)
{
    static T dropped;   // where the store goes while stores are dropped
    uint32_t v = *reg;
    volatile T *to = qv_dropstores ? &dropped : reg;
    *to = (T)((v & ~mask) | (bits & mask));
}

// rmw under the lock: 0, or -1 when the lock could not be had (qv_lockerr
// then says EAGAIN) and nothing was stored.
template <typename T> inline int lockedrmw(volatile T *reg, uint32_t mask, uint32_t bits)
{
    if (qv_lock() != 0)
        return -1;
    rmw(reg, mask, bits);
    qv_unlock();
    return 0;
}

#endif
