// SPDX-License-Identifier: MIT
// The simulated board of tools/qv5810.board for test code, in namespace
// sim: each register's physical address under its NAME (sim::PWRCNT,
// sim::PORTH, ...) and its reset value (sim::PWRCNT_RESET), the image size,
// and every register with its width and reset value.
#ifndef QV5810BOARD_H
#define QV5810BOARD_H

#include <stdint.h>

namespace sim {

#define BOARD_IMAGE(size)                  const uint64_t IMAGE_SIZE = size;
#define BOARD_REG(name, addr, bits, reset) const uint32_t name = addr, name##_RESET = reset;
#include "qv5810.board"
#undef BOARD_IMAGE
#undef BOARD_REG

struct reg {
    uint32_t addr;
    int bits;
    uint32_t reset;
};
#define BOARD_IMAGE(size)
#define BOARD_REG(name, addr, bits, reset) {addr, bits, reset},
const reg REGS[] = {
#include "qv5810.board"
};
#undef BOARD_IMAGE
#undef BOARD_REG

}   // namespace sim

#endif
