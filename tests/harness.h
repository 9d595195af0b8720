// SPDX-License-Identifier: MIT
// The behaviour tests' harness: it runs a program as a separate process,
// with its standard streams and its clock set up as a case asks, and
// hands back the exact bytes the program wrote and its exit status.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace harness {

// Whether the suite runs on the target's own kernel, where the programs
// run natively, not under the build's emulator: main sets it from its
// command line (--on-target-kernel, which tests/kernel/run passes on).
inline bool on_target_kernel = false;

enum class Stdout {
	Pipe,             // captured, one packet per write(2)
	HeldPipe,         // the same, read only once the program waits in a
	                  // write, or has ended
	FullPipe,         // the same, and full when the program starts
	Terminal,         // a pseudo-terminal in raw mode, captured
	File,             // a regular file
	DevFull,          // every write fails with ENOSPC
	Closed,           // descriptor 1 not open
	ReadOnly,         // open, but not for writing
	NoReader,         // a pipe whose read end is closed, SIGPIPE default
	NoReaderIgnored,  // the same with SIGPIPE ignored, so write gives EPIPE
	SizeLimit,        // a file, under a file-size limit of 0, SIGXFSZ default
	SizeLimitIgnored, // the same with SIGXFSZ ignored, so write gives EFBIG
	SizeLimitMidLine, // a file-size limit of 5 bytes, SIGXFSZ ignored: the
	                  // first write is taken in part
};

enum class Stderr { Pipe, Closed };

// A time the harness answers the program's clock queries with.
struct Time {
	long long sec = 0;
	long long nsec = 0;
};

// Filled by field name: run(program, {.out = Stdout::Closed}).
struct Setup {
	std::vector<std::string> args{};
	std::vector<std::string> env{}; // put before this process's environment
	Stdout out = Stdout::Pipe;
	Stderr err = Stderr::Pipe;
	int refuse_clock = 0; // the errno clock_gettime fails with (0: none)
	bool trace_calls = false; // record its system calls (Result::calls)
	// Answer its queries of the calendar clock (clock_gettime of
	// CLOCK_REALTIME) with this time, by tracing its system calls with the
	// vDSO hidden, where they can be (why_calls_cannot_be_traced).
	std::optional<Time> clock{};
};

struct Result {
	std::string out;
	std::vector<std::string> writes; // what each write(2) to stdout carried
	std::string file;                // what a file standing for stdout holds
	int write_calls = -1;            // the write(2)-like calls it made, to any
	                                 // descriptor (-1: unknown)
	std::vector<long> calls;         // with trace_calls, its system calls'
	                                 // numbers, from its exec to its exit
	int clock_answers = 0;           // with clock, the queries answered
	std::string err;
	int status = -1; // the exit status, or -1 where a signal ended it
	int signal = 0;  // the signal that ended it, or 0 where it exited
};

// Runs `program` (through the emulator of a cross build) as `setup` asks.
// It runs on the real clock, or the harness's: a clock faked for this
// process by a preloaded libfaketime (as reprotest varies a build's
// time) is not passed on.
Result run(const char *program, const Setup &setup = {});

// The calendar clock, read by the system call itself, not through the C
// library, where a preloaded libfaketime would fake it.
timespec real_time();

// Why a refused clock cannot be staged here (an emulated program, a
// tracer, no seccomp), or nothing where it can.
std::optional<std::string> why_the_clock_cannot_be_refused();

// Why the harness cannot count the writes of `program`
// (Result::write_calls) here: an emulated program, a tracer already on
// this process, or a sanitized program, whose LeakSanitizer cannot run
// traced.
std::optional<std::string> why_writes_cannot_be_counted(const char *program);

// Why the harness cannot record the system calls of `program` here (as
// for counting its writes).
std::optional<std::string> why_calls_cannot_be_traced(const char *program);

// A system call's name, for the calls a fault would make, else its number.
std::string call_name(long call);

// Why the harness cannot see what the program leaves running outside its
// process group here: an emulated program, whose emulator cannot make
// the harness its subreaper.
std::optional<std::string> why_leftovers_cannot_be_seen();

// Why no pseudo-terminal can be opened here (a build root with no
// devpts on /dev/pts, say), or nothing where one can.
std::optional<std::string> why_no_terminal();

// Skips a test whose condition cannot be made here, saying why (the
// reasons an emulator gives begin "an emulated program ", the sanitizers'
// "a sanitized program ", as CI reads them); on the target's own
// kernel, where nothing excuses it, fails.
#define SKIP_WHERE_IMPOSSIBLE(why_expr)                                       \
	if (std::optional<std::string> why = (why_expr)) {                    \
		if (harness::on_target_kernel)                                \
			FAIL() << *why;                                       \
		GTEST_SKIP() << *why;                                         \
	}

// The variables that give a program the tests' de_DE.UTF-8 locale (a
// decimal comma, digits grouped by periods): LOCPATH, where the build made
// it, with LC_ALL and LANG.
std::vector<std::string> test_locale_env();

// Why the test locale is not there for a glibc program, or nothing where
// it is or where the program's C library (musl) reads no locale for
// numbers: checked by loading it, and reading its decimal point and its
// thousands separator.
std::optional<std::string> why_the_test_locale_is_missing();

// The time in a time line, if the text is exactly one: the seconds (a
// minus sign only if negative), a period, the nanoseconds (at most nine
// digits), a line feed; neither number padded.
std::optional<timespec> parse_time_line(const std::string &text);

long long total_nanoseconds(const timespec &t);

// Where a test keeps its files: TMPDIR, else the folder it runs in.
std::string temporary_folder();

// Each table names its cases: in test names and in failure messages, a
// case shows as its name rather than as raw bytes.
struct CaseName {
	template <class Case>
	std::string operator()(const testing::TestParamInfo<Case> &info) const
	{
		return info.param.name;
	}
};

template <class Case>
auto operator<<(std::ostream &os, const Case &c) -> decltype(c.name, os)
{
	return os << c.name;
}

} // namespace harness
