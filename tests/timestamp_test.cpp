// SPDX-License-Identifier: MIT
// What timestamp promises, in the order the README makes the promises:
// the time line, the arguments and environment it ignores, the one write,
// the failed clock, the write errors, and the limits.  Each runs the
// program as a separate process (harness.h) and checks the exact bytes
// it writes to stdout and stderr and its exit status.
//
// TIMESTAMP_BIN is the program as built for users (or the one installed
// that TIMESTAMP_INSTALLED_PROGRAM names), reading the real clock, or
// the harness's where it sets one (set_clock).  FAKECLOCK_BIN is the
// same source linked with a test double of timespec_get
// (fake_timespec_get.cpp) that reads the outcome from the environment;
// NOMALLOC_BIN adds an allocator that always fails.  The cases of a time
// the clock gives run both: the build of the source everywhere, and the
// program under test where the harness can trace it (not under an
// emulator or a tracer, nor sanitized).  A fault the clock cannot give
// (a failed query, a second write) needs the build of the source.

#include "harness.h"
#include "programs.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using harness::CaseName;
// The tables' cases print as their names, in failure messages too: found
// by argument-dependent lookup, so declared in the tables' namespace.
using harness::operator<<;
using harness::parse_time_line;
using harness::Result;
using harness::run;
using harness::Stderr;
using harness::Stdout;
using harness::total_nanoseconds;

constexpr const char *failed = "timespec_get failed!";

// The time of a FAKE_CLOCK setting ("SECONDS NANOSECONDS 1").
harness::Time time_of(const std::string &fake_clock)
{
	harness::Time time;
	std::string setting = fake_clock.substr(fake_clock.find('=') + 1);
	char *end = nullptr;
	time.sec = std::strtoll(setting.c_str(), &end, 10);
	time.nsec = std::strtoll(end, nullptr, 10);
	return time;
}

// The program under test, run as `setup` asks on the harness's clock at
// the time of `fake_clock`, where the harness can set one; it must have
// asked the clock once.
std::optional<Result> set_clock(const std::string &fake_clock, harness::Setup setup = {})
{
	if (harness::why_calls_cannot_be_traced(TIMESTAMP_BIN))
		return std::nullopt;
	setup.clock = time_of(fake_clock);
	Result r = run(TIMESTAMP_BIN, setup);
	EXPECT_EQ(r.clock_answers, 1) << "the clock queries the harness answered";
	return r;
}


// --- The time line -------------------------------------------------------

TEST(RealClock, PrintsTheCurrentTimeBetweenTwoReadingsOfTheSystemClock)
{
	timespec before = harness::real_time();
	Result r = run(TIMESTAMP_BIN);
	timespec after = harness::real_time();

	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	std::optional<timespec> printed = parse_time_line(r.out);
	if (!printed) {
		ADD_FAILURE() << "no time line: " << r.out;
		return;
	}
	EXPECT_LE(total_nanoseconds(before), total_nanoseconds(*printed)) << r.out;
	EXPECT_LE(total_nanoseconds(*printed), total_nanoseconds(after)) << r.out;
}

// What the line is for a clock reading: FAKE_CLOCK is the seconds, the
// nanoseconds and the query's result (fake_timespec_get.cpp).
struct TimeLine {
	const char *name;
	const char *clock;
	const char *out;
};

class TimeLines : public testing::TestWithParam<TimeLine> {};

TEST_P(TimeLines, AreSecondsPeriodNanoseconds)
{
	std::string clock = std::string("FAKE_CLOCK=") + GetParam().clock;
	Result r = run(FAKECLOCK_BIN, {.env = {clock}});
	EXPECT_EQ(r.out, GetParam().out);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	if (std::optional<Result> set = set_clock(clock)) {
		EXPECT_EQ(set->out, GetParam().out) << "on the harness's clock";
		EXPECT_EQ(set->err, "") << "on the harness's clock";
		EXPECT_EQ(set->status, 0) << "on the harness's clock";
	}
}

INSTANTIATE_TEST_SUITE_P(FakeClock, TimeLines, testing::Values(
	TimeLine{"FewNanosecondsAreNotPadded", "12 5 1", "12.5\n"},
	TimeLine{"ZeroNanoseconds", "12 0 1", "12.0\n"},
	TimeLine{"LastNanosecond", "12 999999999 1", "12.999999999\n"},
	TimeLine{"TheEpoch", "0 0 1", "0.0\n"},
	TimeLine{"BeforeTheEpoch", "-1 5 1", "-1.5\n"},
	TimeLine{"LargestTime", "9223372036854775807 999999999 1", "9223372036854775807.999999999\n"},
	TimeLine{"SmallestTime", "-9223372036854775808 0 1", "-9223372036854775808.0\n"},
	TimeLine{"PastTheYear2038", "2147483648 1 1", "2147483648.1\n"},
	// Powers of ten and the numbers just below them, where a loop over
	// the digits carries or stops.
	TimeLine{"NineSeconds", "9 9 1", "9.9\n"},
	TimeLine{"TenSeconds", "10 10 1", "10.10\n"},
	TimeLine{"HundredSeconds", "100 100 1", "100.100\n"},
	TimeLine{"NinetyNineSeconds", "99 99999999 1", "99.99999999\n"},
	TimeLine{"BillionSeconds", "1000000000 100000000 1", "1000000000.100000000\n"},
	TimeLine{"TenBefore", "-10 10 1", "-10.10\n"},
	TimeLine{"TenBillionSeconds", "10000000000 1000 1", "10000000000.1000\n"}),
	CaseName{});

// --- Nothing it is given changes it --------------------------------------

// Each case must print exactly what the same clock gives with no input
// at all: the same seconds, the same nanoseconds, the same bytes.
constexpr const char *fixed_clock = "FAKE_CLOCK=1797816412 276502590 1";

struct IgnoredInput {
	const char *name = nullptr;
	std::vector<std::string> args;
	std::vector<std::string> env;
	bool in_test_locale = false; // with the variables of harness::test_locale_env
};

class Ignores : public testing::TestWithParam<IgnoredInput> {};

TEST_P(Ignores, ArgumentsAndEnvironment)
{
	std::vector<std::string> env = GetParam().env;
	if (GetParam().in_test_locale) {
		// Without the locale the program would run in C's, and a
		// program that groups digits would pass.
		if (std::optional<std::string> why = harness::why_the_test_locale_is_missing())
			GTEST_SKIP() << *why;
		std::vector<std::string> locale = harness::test_locale_env();
		env.insert(env.end(), locale.begin(), locale.end());
	}
	env.emplace_back(fixed_clock);
	Result plain = run(FAKECLOCK_BIN, {.env = {fixed_clock}});
	ASSERT_EQ(plain.out, "1797816412.276502590\n");
	ASSERT_EQ(plain.status, 0);

	Result r = run(FAKECLOCK_BIN, {.args = GetParam().args, .env = env});
	EXPECT_EQ(r.out, plain.out);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	if (std::optional<Result> set = set_clock(fixed_clock, {.args = GetParam().args, .env = env})) {
		EXPECT_EQ(set->out, plain.out) << "on the harness's clock";
		EXPECT_EQ(set->err, "") << "on the harness's clock";
		EXPECT_EQ(set->status, 0) << "on the harness's clock";
	}
}

INSTANTIATE_TEST_SUITE_P(FakeClock, Ignores, testing::Values(
	IgnoredInput{"Help", {"--help"}, {}},
	IgnoredInput{"Version", {"--version"}, {}},
	IgnoredInput{"ShortOptions", {"-h", "-v", "-u", "-n", "5"}, {}},
	IgnoredInput{"DoubleDash", {"--", "-x"}, {}},
	IgnoredInput{"DashAndEmpty", {"-", ""}, {}},
	IgnoredInput{"Format", {"+%s", "%n%n%n"}, {}},
	IgnoredInput{"ManyOperands", {"a", "b c", "\n", "\xff"}, {}},
	// A far-off time zone: the line is still UTC seconds.
	IgnoredInput{"Zone", {}, {"TZ=Pacific/Kiritimati", "POSIXLY_CORRECT=1"}},
	// A locale with a decimal comma and digits grouped by periods: the
	// period is still a period, and no digit is grouped.
	IgnoredInput{"Locale", {}, {}, true}),
	CaseName{});

// --- One write -----------------------------------------------------------

// On each kind of output it may meet: a pipe; a pipe too full to take
// the line at once, where the write must wait for room (a program that
// made its output non-blocking would fail with EAGAIN); a terminal; a
// regular file.  The kernel counts the program's writes, which a
// terminal or a file would run together.
struct Output {
	const char *name;
	Stdout out;
};

class Outputs : public testing::TestWithParam<Output> {};

// What reached the output.
std::string received(const Result &r, Stdout out)
{
	return out == Stdout::File ? r.file : r.out;
}

TEST_P(Outputs, TakeTheLineInOneWrite)
{
	if (GetParam().out == Stdout::Terminal) {
		SKIP_WHERE_IMPOSSIBLE(harness::why_no_terminal())
	}
	// The program as built, on the real clock: a time line.
	Result r = run(TIMESTAMP_BIN, {.out = GetParam().out});
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(parse_time_line(received(r, GetParam().out))) << received(r, GetParam().out);

	// At a fixed time, these very bytes, in one write.
	Result fixed = run(FAKECLOCK_BIN, {.env = {"FAKE_CLOCK=12 5 1"}, .out = GetParam().out});
	EXPECT_EQ(received(fixed, GetParam().out), "12.5\n");
	EXPECT_EQ(fixed.err, "");
	EXPECT_EQ(fixed.status, 0);
	if (std::optional<Result> set = set_clock("FAKE_CLOCK=12 5 1", {.out = GetParam().out})) {
		EXPECT_EQ(received(*set, GetParam().out), "12.5\n") << "on the harness's clock";
		EXPECT_EQ(set->err, "") << "on the harness's clock";
		EXPECT_EQ(set->status, 0) << "on the harness's clock";
		EXPECT_EQ(set->write_calls, 1) << "on the harness's clock";
	}

	// One write each: counted by the kernel where the harness traces
	// the program, else, from a pipe, seen as one packet.
	if (!harness::why_writes_cannot_be_counted(TIMESTAMP_BIN)) {
		EXPECT_EQ(r.write_calls, 1);
		EXPECT_EQ(fixed.write_calls, 1);
	} else if (GetParam().out != Stdout::Terminal && GetParam().out != Stdout::File) {
		EXPECT_EQ(r.writes.size(), 1U) << testing::PrintToString(r.writes);
		EXPECT_EQ(fixed.writes.size(), 1U) << testing::PrintToString(fixed.writes);
	}
}

INSTANTIATE_TEST_SUITE_P(Stdout, Outputs, testing::Values(
	Output{"Pipe", Stdout::Pipe},
	Output{"FullPipe", Stdout::FullPipe},
	Output{"Terminal", Stdout::Terminal},
	Output{"File", Stdout::File}),
	CaseName{});

// The program makes no system call beyond those a program of the same
// build makes to print a line with printf (its C library's start, the
// write, the exit), but reading the clock and closing its output: a
// sleep, a child, an opened file (a locale's) fails, with the call named.
TEST(RealClock, MakesNoSystemCallItDoesNotNeed)
{
	SKIP_WHERE_IMPOSSIBLE(harness::why_calls_cannot_be_traced(TIMESTAMP_BIN))
	Result floor = run(FLOOR_BIN, {.trace_calls = true});
	ASSERT_EQ(floor.out, "1\n");
	ASSERT_EQ(floor.status, 0);
	ASSERT_FALSE(floor.calls.empty());
	std::set<long> needed(floor.calls.begin(), floor.calls.end());
	needed.insert(SYS_close);
#ifdef SYS_clock_gettime
	needed.insert(SYS_clock_gettime);
#endif
#ifdef SYS_clock_gettime64
	needed.insert(SYS_clock_gettime64);
#endif

	Result r = run(TIMESTAMP_BIN, {.trace_calls = true});
	EXPECT_EQ(r.status, 0);
	EXPECT_TRUE(parse_time_line(r.out)) << r.out;
	std::vector<std::string> beyond;
	for (long call : r.calls)
		if (!needed.contains(call))
			beyond.push_back(harness::call_name(call));
	EXPECT_EQ(beyond, std::vector<std::string>{});
}

// Without a heap, stdio would write the line piece by piece, and runs
// writing into one pipe or log would interleave.  It must leave in one
// write.
struct NoMemoryCase {
	const char *name;
	const char *clock;
	const char *out;
};

class NoMemory : public testing::TestWithParam<NoMemoryCase> {};

TEST_P(NoMemory, TheLineLeavesInOneWrite)
{
	Result r = run(NOMALLOC_BIN, {.env = {std::string("FAKE_CLOCK=") + GetParam().clock}});
	EXPECT_EQ(r.writes, std::vector<std::string>{GetParam().out});
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(r.status, 0);
}

INSTANTIATE_TEST_SUITE_P(NoMalloc, NoMemory, testing::Values(
	NoMemoryCase{"Now", "1797735451 782370035 1", "1797735451.782370035\n"},
	NoMemoryCase{"LongestLine", "-9223372036854775808 999999999 1",
	             "-9223372036854775808.999999999\n"}),
	CaseName{});

// --- The clock could not be read -----------------------------------------

// A sandbox that refuses the clock: the shipped program itself, with
// clock_gettime failing for real.
TEST(RealClock, RefusedClockIsReportedAsAFailedQuery)
{
	SKIP_WHERE_IMPOSSIBLE(harness::why_the_clock_cannot_be_refused())
	Result r = run(TIMESTAMP_BIN, {.refuse_clock = EPERM});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, failed);
	EXPECT_EQ(r.status, 1);
}

// What the query can answer that is no time.  FAKE_CLOCK "- RESULT"
// leaves the record as it was.
struct FailedQuery {
	const char *name;
	const char *clock;
	Stderr err;
	const char *message;
};

class FailedQueries : public testing::TestWithParam<FailedQuery> {};

TEST_P(FailedQueries, AreReportedAndPrintNothing)
{
	Result r = run(FAKECLOCK_BIN,
	               {.env = {std::string("FAKE_CLOCK=") + GetParam().clock}, .err = GetParam().err});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, GetParam().message);
	EXPECT_EQ(r.status, 1);
}

INSTANTIATE_TEST_SUITE_P(FakeClock, FailedQueries, testing::Values(
	FailedQuery{"QueryFails", "12 5 0", Stderr::Pipe, failed},
	// glibc's timespec_get when clock_gettime fails: the record as it
	// was, and TIME_UTC all the same.
	FailedQuery{"ReadFailsButQueryReturnsUtc", "- 1", Stderr::Pipe, failed},
	FailedQuery{"ReadFailsAndQueryFails", "- 0", Stderr::Pipe, failed},
	FailedQuery{"NanosecondsOneSecond", "12 1000000000 1", Stderr::Pipe, failed},
	FailedQuery{"NanosecondsNegative", "12 -5 1", Stderr::Pipe, failed},
	FailedQuery{"QueryReturnsAnotherBase", "12 5 2", Stderr::Pipe, failed},
	FailedQuery{"QueryReturnsNegative", "12 5 -1", Stderr::Pipe, failed},
	FailedQuery{"QueryFailsWithStderrClosed", "12 5 0", Stderr::Closed, ""}),
	CaseName{});

TEST(FakeClock, StderrClosedAfterAGoodQueryChangesNothing)
{
	Result r = run(FAKECLOCK_BIN, {.env = {"FAKE_CLOCK=12 5 1"}, .err = Stderr::Closed});
	EXPECT_EQ(r.out, "12.5\n");
	EXPECT_EQ(r.status, 0);
}

TEST(FakeClock, QueriesTheClockOnceOnTheUtcBase)
{
	std::string log = harness::temporary_folder() + "/timestamp-test-log.XXXXXX";
	int fd = mkstemp(log.data());
	ASSERT_GE(fd, 0) << log << ": " << std::strerror(errno);
	close(fd);

	Result r = run(FAKECLOCK_BIN, {.args = {"--twice"}, .env = {"FAKE_CLOCK=7 8 1", "FAKE_CLOCK_LOG=" + log}});
	std::ifstream in(log);
	std::string calls{std::istreambuf_iterator<char>(in), {}};
	unlink(log.c_str());

	EXPECT_EQ(calls, "timespec_get base=1\n");
	EXPECT_EQ(r.out, "7.8\n");
	EXPECT_EQ(r.status, 0);
}

// --- The line could not be written ---------------------------------------

struct OutputFault {
	const char *name = nullptr;
	Stdout out = Stdout::Pipe;
	const char *message = nullptr;
	int status = 0; // -1: ended by
	int signal = 0; // this signal
};

class Faults : public testing::TestWithParam<OutputFault> {};

TEST_P(Faults, AreReported)
{
	Result r = run(TIMESTAMP_BIN, {.out = GetParam().out});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.file, "");
	EXPECT_EQ(r.err, GetParam().message);
	EXPECT_EQ(r.status, GetParam().status);
	EXPECT_EQ(r.signal, GetParam().signal);
}

INSTANTIATE_TEST_SUITE_P(Stdout, Faults, testing::Values(
	OutputFault{"DiskFull", Stdout::DevFull, "write error: No space left on device\n", 1},
	OutputFault{"Closed", Stdout::Closed, "write error: Bad file descriptor\n", 1},
	OutputFault{"ReadOnly", Stdout::ReadOnly, "write error: Bad file descriptor\n", 1},
	OutputFault{"NoReaderSigpipeIgnored", Stdout::NoReaderIgnored, "write error: Broken pipe\n", 1},
	OutputFault{"SizeLimitSigxfszIgnored", Stdout::SizeLimitIgnored, "write error: File too large\n", 1},
	// A file-size limit ends it by SIGXFSZ, as it does any writer.
	OutputFault{"SizeLimitSigxfszDefault", Stdout::SizeLimit, "", -1, SIGXFSZ},
	// SIGPIPE keeps its default action: the writer of a pipeline whose
	// reader has gone ends quietly, as every filter does.
	OutputFault{"NoReaderSigpipeDefault", Stdout::NoReader, "", -1, SIGPIPE}),
	CaseName{});

// --- Limits --------------------------------------------------------------

// A write the kernel takes in part leaves that part, and the status
// says the line did not arrive.
TEST(FakeClock, ALineTakenInPartLeavesThePartAndFails)
{
	Result r = run(FAKECLOCK_BIN, {.env = {"FAKE_CLOCK=12345678 5 1"}, .out = Stdout::SizeLimitMidLine});
	EXPECT_EQ(r.file, "12345");
	EXPECT_EQ(r.err, "write error: File too large\n");
	EXPECT_EQ(r.status, 1);
	if (std::optional<Result> set = set_clock("FAKE_CLOCK=12345678 5 1", {.out = Stdout::SizeLimitMidLine})) {
		EXPECT_EQ(set->file, "12345") << "on the harness's clock";
		EXPECT_EQ(set->err, "write error: File too large\n") << "on the harness's clock";
		EXPECT_EQ(set->status, 1) << "on the harness's clock";
	}
}

// A kernel without clock_gettime: musl falls back to gettimeofday, and
// the time comes in whole microseconds; glibc reports the failed query.
TEST(RealClock, MissingClockCallIsTheCLibrarysToAnswer)
{
	SKIP_WHERE_IMPOSSIBLE(harness::why_the_clock_cannot_be_refused())
	timespec before = harness::real_time();
	Result r = run(TIMESTAMP_BIN, {.refuse_clock = ENOSYS});
	if (std::string_view(TIMESTAMP_LIBC) == "musl") {
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.status, 0);
		std::optional<timespec> printed = parse_time_line(r.out);
		ASSERT_TRUE(printed) << r.out;
		EXPECT_EQ(printed->tv_nsec % 1000, 0) << r.out;
		EXPECT_LE(total_nanoseconds(before) / 1000, total_nanoseconds(*printed) / 1000) << r.out;
	} else {
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, failed);
		EXPECT_EQ(r.status, 1);
	}
}

} // namespace
