/* SPDX-License-Identifier: MIT */
/*
 * qv5810io - board I/O layer of the QV5810 (Cirrus EP9301).
 *
 * Maps EP930x register pages through /dev/mem and offers whole-register,
 * single-bit and board-switch access, plus the board's optional analog
 * converter and its nine digital I/O lines.  Nothing here prints.  Results,
 * one convention per kind of function (qv5810io(3)):
 *   init (gpio_init, syscon_init, adc_init, dio_init, qv_mappage):
 *       0, or a positive errno value;
 *   register reads (syscon_get_*): the value; 0 before syscon_init;
 *   register stores (syscon_set_*, syscon_store_*, syscon_cmpset_*): 0
 *       stored, -1 not
 *       (qv_lockerr tells a held lock, see below);
 *   bits, switches and lines: the bit or the value written (dio_get_ddr
 *       and dio_get_byte: the byte); -1 for an argument out of range, a
 *       page not mapped yet, or a write not made;
 *   stores without a result (dio_set_ddr, dio_set_byte): qv_lockerr only;
 *   converter readings (adc_read, readvolt): -32768..32767, or an errno
 *       value << 16 (always above 0x10000).
 * A function called before the init of its page touches nothing and gives
 * its failure value: it never dereferences a null handle.
 * On every failure errno is set as well: to the errno value returned (for
 * a converter reading, the value >> 16: ETIME, EAGAIN, ENXIO, EINVAL), or
 * beside a -1 (and a 0 of a register read) to EINVAL for an argument out of
 * range, ENXIO for a page not mapped yet, EAGAIN for a held lock or a
 * compare-and-store that found another value, EIO for a write the board
 * state refuses (setetherpwr on an input line).  A call that succeeds
 * leaves errno as it was.
 *
 * Usable from C and C++.  Every handle is a pointer to a volatile integer of
 * the register's width, so each access is one real load or store.
 */
#ifndef QV5810IO_H
#define QV5810IO_H

#include <stdint.h>

#include "qv5810io_version.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Descriptor of /dev/mem; -1 while the device is not open. */
extern int iofd;

/* System Controller page, physical 0x80930000. */
#define QV_SYSCON_BASE 0x80930000u
extern volatile uint32_t *sysconp;    /* 0x00 pwrsts, base of the page */
extern volatile uint32_t *pwrcntp;    /* 0x04 PwrCnt */
extern volatile uint32_t *clkset1p;   /* 0x20 clkset1 */
extern volatile uint32_t *clkset2p;   /* 0x24 clkset2 */
extern volatile uint32_t *devicecfgp; /* 0x80 devicecfg */
extern volatile uint32_t *chipidp;    /* 0x94 chipid */
extern volatile uint32_t *syscfgp;    /* 0x9C syscfg */

/* GPIO page, physical 0x80840000. */
#define QV_GPIO_BASE 0x80840000u
extern volatile uint8_t *gpiopage;   /* base of the page */
extern volatile uint8_t *porth_byte; /* 0x40 port H data */
extern volatile uint8_t *porth_ddr;  /* 0x44 port H direction, 1 = output */

int gpio_init(void);
int syscon_init(void);

uint32_t syscon_get_pwrsts(void);
uint32_t syscon_get_pwrcnt(void);
uint32_t syscon_get_clkset1(void);
uint32_t syscon_get_clkset2(void);
uint32_t syscon_get_chipid(void);
uint32_t syscon_get_syscfg(void);
/* Store under the lock: 0, or -1 when nothing was stored (see qv_lockerr). */
int syscon_set_clkset1(uint32_t value);
int syscon_set_clkset2(uint32_t value);
/*
 * The same store, then the register read back after the NOPs, still under
 * the lock: 0 and the value read back in *now, or -1 when nothing was
 * stored.  A register that does not take the store (no EP930x behind the
 * address, a bit the chip keeps) reads back other than value: the caller
 * decides what that means.
 */
int syscon_store_clkset1(uint32_t value, uint32_t *now);
int syscon_store_clkset2(uint32_t value, uint32_t *now);
/*
 * Compare and store: under the lock, reads the register and stores value
 * only when it still holds expect.  Returns 0 when stored, *now then
 * receiving the value read back after the store; or -1 when nothing was
 * stored: qv_lockerr EAGAIN when the lock could not be had, else the
 * register held another value, which *now receives.
 */
int syscon_cmpset_clkset1(uint32_t expect, uint32_t value, uint32_t *now);
int syscon_cmpset_clkset2(uint32_t expect, uint32_t value, uint32_t *now);

int getbiobit(volatile uint8_t *reg, unsigned bit);
int setbiobit(volatile uint8_t *reg, unsigned bit, int value);
int getwiobit(volatile uint32_t *reg, unsigned bit);
int setwiobit(volatile uint32_t *reg, unsigned bit, int value);

int getetherpwr(void);
int setetherpwr(int value);
int getusbpwr(void);
int setusbpwr(int value);
int getuartbaudhilo(void);
int setuartbaudhilo(int value);
int getirdapwr(void);
int setirdapwr(int value);

/* Optional analog-to-digital converter. */
#define QV_ADC_PROBE 0x22400000u
#define QV_ADC_CNTL  0x10C00000u
#define QV_ADC_STAT  0x10800000u
#define QV_ADC_READ  0x10C00000u
/* Status reads allowed for one conversion before it counts as timed out. */
#define QV_ADC_POLL_MAX 2048
/* Result of a conversion that did not finish, latched in adcerror. */
#define QV_ADC_TIMEOUT 0x3E0000

extern int adcerror;
extern volatile uint8_t *adc_io_cntl;
extern volatile uint16_t *adc_io_stat;
extern volatile uint16_t *adc_io_read;

int adc_init(void);
/* A reading, QV_ADC_TIMEOUT (ETIME << 16), EAGAIN << 16 when the lock
 * could not be had and no conversion was started, or ENXIO << 16 before
 * adc_init (readvolt also EINVAL << 16 for a range above 3). */
int adc_read(int channel, int range);
int readvolt(int channel, int range);

/* Digital I/O lines 0..7 on port B, line 8 on bit 0 of port F. */
extern volatile uint8_t *dio_io_byte; /* 0x04 port B data */
extern volatile uint8_t *dio_io_ddr;  /* 0x14 port B direction */
extern volatile uint8_t *dio_io_bit8; /* 0x30 port F data */
extern volatile uint8_t *dio_io_ddr8; /* 0x34 port F direction */

int dio_init(void);
int dio_get_ddr(void);
void dio_set_ddr(int value);
int dio_get_byte(void);
void dio_set_byte(int value);
int dio_get_ddr8(void);
int dio_get_bit8(void);
int getdioline(unsigned line);
int setdioline(unsigned line, int value);
int getddrline(unsigned line);
int setddrline(unsigned line, int value);

/*
 * Maps one system page of /dev/mem at the physical address phys, opening
 * the device first while iofd is -1.  Returns 0 and the page in *page, or
 * the errno value of the failed open or mapping, leaving *page alone.
 */
int qv_mappage(uint32_t phys, volatile uint8_t **page);

/*
 * Writers serialise on an exclusive advisory lock (flock) of iofd: every
 * read-modify-write and every whole-register store of this layer holds it
 * from its load to its store and drops it at once.  Reads take no lock and
 * never wait.  Another program that locks the same device the same way is
 * safe against these writers; the kernel's own drivers take no such lock.
 *
 * A writer waits for the lock at most QV_LOCK_WAIT_MS milliseconds, trying
 * a non-blocking flock again after pauses that grow from 20 microseconds to
 * QV_LOCK_RETRY_MS, and then gives up and writes nothing: qv_lock returns 0
 * with the lock held, or EAGAIN.  Without an open device (iofd -1), or
 * where the file system has no locks, it returns 0 and holds none.
 *
 * qv_lockerr is what the last writing operation's lock gave: 0, or EAGAIN
 * when it gave up waiting.  Every operation that writes sets it, also when
 * it refuses its arguments (0), so a setter's -1 (or a store's) means a
 * held lock exactly when qv_lockerr is EAGAIN, and a bad argument or a
 * refused write otherwise.  The stores without a result (dio_set_ddr,
 * dio_set_byte) tell a lock timeout only through qv_lockerr.
 */
#define QV_LOCK_WAIT_MS  2000
#define QV_LOCK_RETRY_MS 10
extern int qv_lockerr;
int qv_lock(void);
void qv_unlock(void);

#ifdef __cplusplus
}
#endif

#endif
