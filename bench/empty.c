// SPDX-License-Identifier: MIT
// Process start-up and nothing else: the system calls that any dynamically
// linked C program makes before and after main.
int main(void) { return 0; }
