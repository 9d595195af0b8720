// SPDX-License-Identifier: MIT
// timestamp: print the calendar time as one line, SECONDS.NANOSECONDS.
//
// The nanoseconds are printed as a plain count, without leading zeros, so
// 12 s and 5 ns is "12.5": scripts already parse that shape.

// The C headers, not <cstdio> and the like: libstdc++'s wrappers need
// glibc's headers, and the default build compiles against musl's.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

static_assert(sizeof(time_t) >= 8,
              "time_t must hold 64-bit seconds: against glibc, build with "
              "-D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64 (it takes the first only with the second)");

int main()
{
	// glibc's timespec_get returns TIME_UTC even when the clock read
	// fails (a sandbox refusing clock_gettime), leaving the record as it
	// was.  Start it with nanoseconds no clock gives, and believe only a
	// record that the query really filled.
	timespec ts{};
	ts.tv_nsec = -1;
	if (timespec_get(&ts, TIME_UTC) != TIME_UTC ||
	    ts.tv_nsec < 0 || ts.tv_nsec > 999999999) {
		(void)fputs("timespec_get failed!", stderr);
		return 1;
	}

	// A buffer of our own, not one stdio would take from the heap (and
	// do without, writing piece by piece, if that failed): the line then
	// leaves in one write(2), which a pipe or an O_APPEND file never
	// interleaves with another run's.  stdout is closed below on every
	// path, before this frame ends.
	char buf[BUFSIZ];
	(void)setvbuf(stdout, buf, _IOFBF, sizeof buf);

	// long long holds both fields on every platform, where time_t and
	// long may differ in width.
	bool failed = printf("%lld.%lld\n", static_cast<long long>(ts.tv_sec),
	                          static_cast<long long>(ts.tv_nsec)) < 0 ||
	              ferror(stdout);
	int error = errno;

	// Left to exit, a failed write (full disk, closed or read-only
	// descriptor, pipe with no reader) would be lost silently.  Close
	// here, so the exit status says whether the time really arrived.
	if (fclose(stdout) == EOF && !failed) {
		failed = true;
		error = errno;
	}
	if (failed) {
		(void)fprintf(stderr, "write error: %s\n", strerror(error));
		return 1;
	}
	return 0;
}
