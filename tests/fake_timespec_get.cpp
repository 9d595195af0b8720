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

#include <cstdio>
#include <cstdlib>
#include <ctime>

extern "C" int timespec_get(std::timespec *ts, int base) noexcept
{
	if (const char *log = std::getenv("FAKE_CLOCK_LOG")) {
		if (std::FILE *f = std::fopen(log, "a")) {
			(void)std::fprintf(f, "timespec_get base=%d\n", base);
			(void)std::fclose(f);
		}
	}

	const char *clock = std::getenv("FAKE_CLOCK");
	if (clock == nullptr) {
		(void)std::fputs("fake timespec_get: FAKE_CLOCK is not set\n", stderr);
		std::abort();
	}
	char *end = nullptr;
	if (clock[0] == '-' && clock[1] == ' ') {
		end = const_cast<char *>(clock + 1);
	} else {
		// strtoll: time_t is 64 bits on every target, long not always.
		ts->tv_sec = static_cast<std::time_t>(std::strtoll(clock, &end, 10));
		ts->tv_nsec = static_cast<long>(std::strtoll(end, &end, 10));
	}
	return static_cast<int>(std::strtol(end, &end, 10));
}
