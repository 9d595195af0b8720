// SPDX-License-Identifier: MIT
// The least a program of this build does to print a line: its C
// library's start, a printf and the exit.  The behaviour suite holds the
// program to the system calls this makes, and the few its own work needs.

// C headers: this builds against the program's C library.
#include <stdio.h>

int main()
{
	return printf("%d\n", 1) < 0;
}
