// timestamp: print the calendar time as one line, SECONDS.NANOSECONDS.
//
// The nanoseconds are printed as a plain count, without leading zeros, so
// 12 s and 5 ns is "12.5": scripts already parse that shape.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

int main()
{
	std::timespec ts;

	if (std::timespec_get(&ts, TIME_UTC) != TIME_UTC) {
		(void)std::fputs("timespec_get failed!", stderr);
		return 1;
	}

	int written = std::printf("%ld.%ld\n", ts.tv_sec, ts.tv_nsec);

	// The line normally sits in the stdout buffer until exit, where a
	// failed write (full disk, closed or read-only descriptor, pipe
	// with no reader) is silently lost.  Flush and close here, so the
	// exit status says whether the time really arrived.
	if (written < 0 || std::ferror(stdout) || std::fclose(stdout) == EOF) {
		(void)std::fprintf(stderr, "write error: %s\n", std::strerror(errno));
		return 1;
	}
	return 0;
}
