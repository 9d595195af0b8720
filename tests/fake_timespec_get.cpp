// SPDX-License-Identifier: MIT
// A stand-in for the C library's timespec_get, linked into a test build of
// timestamp so that the tests can make the clock say what the real one
// cannot on demand: a chosen time, or a failed query.
//
// FAKE_CLOCK="SECONDS NANOSECONDS RESULT" is what each call fills in and
// returns.  FAKE_CLOCK="- RESULT" leaves the record untouched and returns
// RESULT: what glibc does when clock_gettime fails, where it returns 1
// all the same.  If FAKE_CLOCK_LOG names a file, each call appends the
// base it was asked for, so the tests can see how the clock was queried.

// C headers, as the program has: this builds against its C library.
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

extern "C" int timespec_get(timespec *ts, int base)
{
	if (const char *log = getenv("FAKE_CLOCK_LOG")) {
		if (FILE *f = fopen(log, "a")) {
			(void)fprintf(f, "timespec_get base=%d\n", base);
			(void)fclose(f);
		}
	}

	const char *clock = getenv("FAKE_CLOCK");
	if (clock == nullptr) {
		(void)fputs("fake timespec_get: FAKE_CLOCK is not set\n", stderr);
		abort();
	}
	char *end = nullptr;
	if (clock[0] == '-' && clock[1] == ' ') {
		end = const_cast<char *>(clock + 1);
	} else {
		// strtoll: time_t is 64 bits on every target, long not always.
		ts->tv_sec = static_cast<time_t>(strtoll(clock, &end, 10));
		ts->tv_nsec = static_cast<long>(strtoll(end, &end, 10));
	}
	return static_cast<int>(strtol(end, &end, 10));
}
