// SPDX-License-Identifier: MIT
// A program that misbehaves as the harness's own tests need:
//   linger       leaves a child holding its standard output, says the
//                child's process ID on standard error, and exits
//   detach       leaves a child in a session of its own, holding none of
//                its descriptors, and exits
//   descriptors  prints the descriptors it holds beyond 0, 1 and 2
//   twice        writes "a\n" and then "b\n" to standard output, in two
//                write(2) calls
//   locale       sets the locale of its environment, and prints its
//                decimal point and thousands separator, a space between
//   exit N       exits with status N
//   raise N      ends by signal N

// C headers: this builds against the program's C library.
#include <dirent.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char **argv)
{
	if (argc == 2 && strcmp(argv[1], "linger") == 0) {
		pid_t child = fork();
		if (child == 0) {
			(void)sleep(60);
			_exit(0);
		}
		(void)fprintf(stderr, "%ld\n", static_cast<long>(child));
		return child < 0;
	}
	if (argc == 2 && strcmp(argv[1], "detach") == 0) {
		pid_t child = fork();
		if (child == 0) {
			(void)setsid();
			(void)close(0);
			(void)close(1);
			(void)close(2);
			(void)sleep(60);
			_exit(0);
		}
		return child < 0;
	}
	if (argc == 2 && strcmp(argv[1], "descriptors") == 0) {
		DIR *fds = opendir("/proc/self/fd");
		if (fds == nullptr)
			return 2;
		while (const dirent *entry = readdir(fds)) {
			char *end = nullptr;
			long fd = strtol(entry->d_name, &end, 10);
			if (end != entry->d_name && *end == '\0' && fd > 2 && fd != dirfd(fds))
				(void)printf("%ld\n", fd);
		}
		(void)closedir(fds);
		return 0;
	}
	if (argc == 2 && strcmp(argv[1], "twice") == 0)
		return write(1, "a\n", 2) != 2 || write(1, "b\n", 2) != 2;
	if (argc == 2 && strcmp(argv[1], "locale") == 0) {
		if (setlocale(LC_ALL, "") == nullptr)
			return 3;
		const lconv *numbers = localeconv();
		return printf("%s %s\n", numbers->decimal_point, numbers->thousands_sep) < 0;
	}
	if (argc == 3 && strcmp(argv[1], "exit") == 0)
		return static_cast<int>(strtol(argv[2], nullptr, 10));
	if (argc == 3 && strcmp(argv[1], "raise") == 0) {
		int signal_number = static_cast<int>(strtol(argv[2], nullptr, 10));
		(void)signal(signal_number, SIG_DFL);
		(void)raise(signal_number);
		return 2;
	}
	return 2;
}
