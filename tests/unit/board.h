// SPDX-License-Identifier: MIT
// A board image for unit tests: a sparse file whose byte offsets are
// physical addresses, opened once per test process and handed to the I/O
// layer through iofd, so no /dev/mem is needed.
#ifndef TEST_BOARD_H
#define TEST_BOARD_H

#include <stdint.h>

#include "qv5810io/qv5810io.h"
#include "tools/qv5810board.h"

// Creates the image on first use, stores its descriptor in iofd, sets every
// register page to the fresh board (the reset values, every other byte 0)
// and maps the GPIO and System Controller pages.
void board_reset();
// Raw access to the image by physical address, bypassing the I/O layer.
uint32_t board_peek32(uint32_t phys);
uint8_t board_peek8(uint32_t phys);
uint16_t board_peek16(uint32_t phys);
void board_poke32(uint32_t phys, uint32_t v);
void board_poke8(uint32_t phys, uint8_t v);
void board_poke16(uint32_t phys, uint16_t v);
// The image's descriptor (also in iofd after board_reset).
int board_fd();

// The registers by name (PWRCNT, PORTH, ...), from the board definition
// that tools/simboard uses too.
using namespace sim;

#endif
