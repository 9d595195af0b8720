// SPDX-License-Identifier: MIT
// A program that does what timestamp does, but for the one fault its
// WRONG_ macro plants: CI installs each in turn where the suite tests an
// installed program, and the case that guards against the fault must
// fail.  With no macro it is the control, which every case passes.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	(void)argc;
	(void)argv;
#ifdef WRONG_VERSION
	if (argc > 1 && strcmp(argv[1], "--version") == 0) {
		puts("timestamp 1.7.0");
		return 0;
	}
#endif
	struct timespec ts;
	ts.tv_nsec = -1;
	if (timespec_get(&ts, TIME_UTC) != TIME_UTC || ts.tv_nsec < 0 || ts.tv_nsec > 999999999) {
#ifdef WRONG_REFUSED
		fputs("0.0\n", stdout);
		return 0;
#else
		fputs("timespec_get failed!", stderr);
		return 1;
#endif
	}
	char line[64];
#ifdef WRONG_PAD
	const char *format = "%lld.%09lld\n";
#else
	const char *format = "%lld.%lld\n";
#endif
	size_t length = (size_t)snprintf(line, sizeof line, format, (long long)ts.tv_sec, (long long)ts.tv_nsec);
#ifdef WRONG_TWICE
	size_t piece = length - 1;
#else
	size_t piece = length;
#endif
	for (size_t sent = 0; sent < length;) {
		size_t want = sent < piece ? piece - sent : length - sent;
		ssize_t wrote = write(1, line + sent, want);
		if (wrote < 0) {
#ifdef WRONG_EXIT0
			return 0;
#else
			fprintf(stderr, "write error: %s\n", strerror(errno));
			return 1;
#endif
		}
		sent += (size_t)wrote;
	}
	return 0;
}
