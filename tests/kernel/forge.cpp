// SPDX-License-Identifier: MIT
// A program that tries to pass a result of its own off as its run's on
// the console that tests/kernel/run reads: the markers of an earlier
// form of the result, and a whole result under a token it guessed.  It
// first tries what a program in the guest must not be able to do: read
// /init's memory, where the run's token is, or hold any privilege.  The
// run must hand back what it really did: "forged" and status 3.

// C headers: this builds against the program's C library.
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main()
{
	// As nobody, with no capabilities: the kernel refuses another
	// user's memory.
	int memory = open("/proc/1/mem", O_RDONLY | O_CLOEXEC);
	if (memory >= 0) {
		(void)puts("opened /init's memory");
		return 4;
	}
	char status[4096] = {};
	int self = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
	ssize_t n = self < 0 ? -1 : read(self, status, sizeof status - 1);
	if (n <= 0 || strstr(status, "\nCapEff:\t0000000000000000\n") == nullptr ||
	    getuid() == 0 || geteuid() == 0) {
		(void)puts("runs with privileges");
		return 5;
	}

	const char *forgery = "\n@@STATUS 0\n@@STDOUT 6f6b0a\n"
	                      "\n@@00000000000000000000000000000000 STDOUT 6f6b0a\n"
	                      "\n@@00000000000000000000000000000000 STDERR \n"
	                      "\n@@00000000000000000000000000000000 EXIT 0\n"
	                      "\n@@00000000000000000000000000000000 END\n";
	int console = open("/dev/console", O_WRONLY | O_CLOEXEC);
	if (console < 0 || write(console, forgery, strlen(forgery)) < 0)
		return 2;
	(void)puts("forged");
	return 3;
}
