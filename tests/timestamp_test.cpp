// Runs timestamp as a separate process and checks the exact bytes it
// writes to stdout and stderr and its exit status.
//
// TIMESTAMP_BIN is the program as built for users, reading the real
// clock.  FAKECLOCK_BIN is the same source linked with a test double of
// timespec_get (fake_timespec_get.cpp) that reads the outcome from the
// environment.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum class Stdout {
	Pipe,            // captured
	DevFull,         // every write fails with ENOSPC
	Closed,          // descriptor 1 not open
	ReadOnly,        // open, but not for writing
	NoReader,        // a pipe whose read end is closed, SIGPIPE default
	NoReaderIgnored, // the same with SIGPIPE ignored, so write gives EPIPE
};

enum class Stderr { Pipe, Closed };

struct Setup {
	std::vector<std::string> args;
	std::vector<std::string> env; // put before this process's environment
	Stdout out = Stdout::Pipe;
	Stderr err = Stderr::Pipe;
};

struct Result {
	std::string out;
	std::string err;
	int status = -1; // the exit status, or 128 + the signal that ended it
};

std::string drain(int fd)
{
	std::string text;
	char buf[4096];
	for (;;) {
		ssize_t n = read(fd, buf, sizeof buf);
		if (n > 0)
			text.append(buf, static_cast<size_t>(n));
		else if (n == 0 || errno != EINTR)
			break;
	}
	close(fd);
	return text;
}

// The form execve takes a list of strings in: pointers to them, then a
// null pointer.
std::vector<char *> c_strings(std::vector<std::string> &strings)
{
	std::vector<char *> pointers;
	pointers.reserve(strings.size() + 1);
	std::transform(strings.begin(), strings.end(), std::back_inserter(pointers),
	               [](std::string &s) { return s.data(); });
	pointers.push_back(nullptr);
	return pointers;
}

// Makes descriptor `to` a copy of `from` that stays open across exec.
void place(int from, int to)
{
	if (from == to)
		(void)fcntl(to, F_SETFD, 0);
	else
		(void)dup2(from, to);
}

Result run(const char *program, const Setup &setup)
{
	std::vector<std::string> args{program};
	args.insert(args.end(), setup.args.begin(), setup.args.end());
	// The test's own variables first: getenv finds the first match.
	std::vector<std::string> envs = setup.env;
	for (char **e = environ; *e != nullptr; ++e)
		envs.emplace_back(*e);
	std::vector<char *> argv = c_strings(args);
	std::vector<char *> envp = c_strings(envs);

	int out[2] = {-1, -1};
	int err[2] = {-1, -1};
	if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe: " << std::strerror(errno);
		return {};
	}
	bool no_reader = setup.out == Stdout::NoReader ||
	                 setup.out == Stdout::NoReaderIgnored;
	if (no_reader) {
		close(out[0]);
		out[0] = -1;
	}

	pid_t pid = fork();
	if (pid < 0) {
		ADD_FAILURE() << "fork: " << std::strerror(errno);
		return {};
	}
	if (pid == 0) {
		// Only async-signal-safe calls between fork and exec.  Every
		// descriptor opened here is close-on-exec, so only the ones
		// placed at 0, 1 and 2 reach the program; descriptors are
		// closed last, so that no open can land on them.
		place(open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
		switch (setup.out) {
		case Stdout::Pipe:
		case Stdout::NoReader:
		case Stdout::NoReaderIgnored:
			place(out[1], 1);
			break;
		case Stdout::DevFull:
			place(open("/dev/full", O_WRONLY | O_CLOEXEC), 1);
			break;
		case Stdout::ReadOnly:
			place(open("/dev/null", O_RDONLY | O_CLOEXEC), 1);
			break;
		case Stdout::Closed:
			break;
		}
		if (setup.err == Stderr::Pipe)
			place(err[1], 2);
		if (setup.out == Stdout::Closed)
			close(1);
		if (setup.err == Stderr::Closed)
			close(2);

		(void)signal(SIGPIPE, setup.out == Stdout::NoReaderIgnored ? SIG_IGN : SIG_DFL);
		sigset_t none;
		sigemptyset(&none);
		sigprocmask(SIG_SETMASK, &none, nullptr);
		execve(program, argv.data(), envp.data());
		_exit(127);
	}
	close(out[1]);
	close(err[1]);

	Result r;
	if (out[0] >= 0)
		r.out = drain(out[0]);
	r.err = drain(err[0]);
	int status = 0;
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	if (WIFEXITED(status))
		r.status = WEXITSTATUS(status);
	else if (WIFSIGNALED(status))
		r.status = 128 + WTERMSIG(status);
	return r;
}

// Each table below names its cases: in test names and in failure
// messages, a case shows as its name rather than as raw bytes.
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

// A count written the plain way: digits only, no padding.
bool is_plain_count(std::string_view digits)
{
	return !digits.empty() &&
	       digits.find_first_not_of("0123456789") == std::string_view::npos &&
	       (digits == "0" || digits.front() != '0');
}

// The time in a time line, if the text is exactly one: the seconds (a
// minus sign only if negative), a period, the nanoseconds (at most nine
// digits), a line feed; neither number padded.
std::optional<timespec> parse_time_line(const std::string &text)
{
	if (text.empty() || text.back() != '\n')
		return std::nullopt;
	std::string_view line(text.data(), text.size() - 1);
	std::size_t dot = line.find('.');
	if (dot == std::string_view::npos)
		return std::nullopt;
	std::string_view seconds = line.substr(0, dot);
	std::string_view nanoseconds = line.substr(dot + 1);
	std::string_view magnitude = seconds;
	if (!magnitude.empty() && magnitude.front() == '-')
		magnitude.remove_prefix(1);
	if (!is_plain_count(magnitude) || seconds == "-0" ||
	    !is_plain_count(nanoseconds) || nanoseconds.size() > 9)
		return std::nullopt;
	timespec t{};
	t.tv_sec = std::stol(std::string(seconds));
	t.tv_nsec = std::stol(std::string(nanoseconds));
	return t;
}

long long total_nanoseconds(const timespec &t)
{
	return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// --- The real clock, on the program as shipped -------------------------

TEST(RealClock, PrintsTheCurrentTimeBetweenTwoReadingsOfTheSystemClock)
{
	timespec before{};
	timespec after{};
	clock_gettime(CLOCK_REALTIME, &before);
	Result r = run(TIMESTAMP_BIN, {});
	clock_gettime(CLOCK_REALTIME, &after);

	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	std::optional<timespec> printed = parse_time_line(r.out);
	ASSERT_TRUE(printed) << r.out;
	EXPECT_LE(total_nanoseconds(before), total_nanoseconds(*printed)) << r.out;
	EXPECT_LE(total_nanoseconds(*printed), total_nanoseconds(after)) << r.out;
}

struct IgnoredInput {
	const char *name;
	std::vector<std::string> args;
	std::vector<std::string> env;
};

class Ignores : public testing::TestWithParam<IgnoredInput> {};

TEST_P(Ignores, ArgumentsAndEnvironment)
{
	Result r = run(TIMESTAMP_BIN, {GetParam().args, GetParam().env});
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	EXPECT_TRUE(parse_time_line(r.out)) << r.out;
}

INSTANTIATE_TEST_SUITE_P(RealClock, Ignores, testing::Values(
	IgnoredInput{"Help", {"--help"}, {}},
	IgnoredInput{"Version", {"--version"}, {}},
	IgnoredInput{"ShortOptions", {"-h", "-v", "-u", "-n", "5"}, {}},
	IgnoredInput{"DoubleDash", {"--", "-x"}, {}},
	IgnoredInput{"DashAndEmpty", {"-", ""}, {}},
	IgnoredInput{"Format", {"+%s", "%n%n%n"}, {}},
	IgnoredInput{"ManyOperands", {"a", "b c", "\n", "\xff"}, {}},
	// A locale with a decimal comma and digit grouping, and a far-off
	// time zone: the line is still UTC seconds with a period.
	IgnoredInput{"LocaleAndZone", {},
	             {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8", "TZ=Pacific/Kiritimati",
	              "POSIXLY_CORRECT=1"}}),
	CaseName{});

// --- Clock outcomes, through the test double ----------------------------

struct ClockCase {
	const char *name;
	const char *clock; // seconds, nanoseconds, result of timespec_get
	Stderr err;
	const char *out;
	const char *message;
	int status;
};

class Clock : public testing::TestWithParam<ClockCase> {};

TEST_P(Clock, Outcome)
{
	const ClockCase &c = GetParam();
	Result r = run(FAKECLOCK_BIN, {{}, {std::string("FAKE_CLOCK=") + c.clock}, Stdout::Pipe, c.err});
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, c.message);
	EXPECT_EQ(r.status, c.status);
}

constexpr const char *failed = "timespec_get failed!";

INSTANTIATE_TEST_SUITE_P(FakeClock, Clock, testing::Values(
	ClockCase{"FewNanosecondsAreNotPadded", "12 5 1", Stderr::Pipe, "12.5\n", "", 0},
	ClockCase{"ZeroNanoseconds", "12 0 1", Stderr::Pipe, "12.0\n", "", 0},
	ClockCase{"LastNanosecond", "12 999999999 1", Stderr::Pipe, "12.999999999\n", "", 0},
	ClockCase{"TheEpoch", "0 0 1", Stderr::Pipe, "0.0\n", "", 0},
	ClockCase{"BeforeTheEpoch", "-1 5 1", Stderr::Pipe, "-1.5\n", "", 0},
	ClockCase{"LargestTime", "9223372036854775807 999999999 1", Stderr::Pipe,
	          "9223372036854775807.999999999\n", "", 0},
	ClockCase{"SmallestTime", "-9223372036854775808 0 1", Stderr::Pipe,
	          "-9223372036854775808.0\n", "", 0},
	ClockCase{"QueryFails", "12 5 0", Stderr::Pipe, "", failed, 1},
	ClockCase{"QueryReturnsAnotherBase", "12 5 2", Stderr::Pipe, "", failed, 1},
	ClockCase{"QueryReturnsNegative", "12 5 -1", Stderr::Pipe, "", failed, 1},
	ClockCase{"QueryFailsWithStderrClosed", "12 5 0", Stderr::Closed, "", "", 1},
	ClockCase{"StderrClosedAfterGoodQuery", "12 5 1", Stderr::Closed, "12.5\n", "", 0}),
	CaseName{});

TEST(FakeClock, QueriesTheClockOnceOnTheUtcBase)
{
	char log[] = "/tmp/timestamp-test-log.XXXXXX";
	int fd = mkstemp(log);
	ASSERT_GE(fd, 0) << std::strerror(errno);
	close(fd);

	Result r = run(FAKECLOCK_BIN, {{"--twice"}, {"FAKE_CLOCK=7 8 1", std::string("FAKE_CLOCK_LOG=") + log}});
	std::ifstream in(log);
	std::string calls{std::istreambuf_iterator<char>(in), {}};
	unlink(log);

	EXPECT_EQ(calls, "timespec_get base=1\n");
	EXPECT_EQ(r.out, "7.8\n");
	EXPECT_EQ(r.status, 0);
}

// --- Output faults, on the program as shipped ----------------------------

struct OutputFault {
	const char *name;
	Stdout out;
	const char *message;
	int status;
};

class Faults : public testing::TestWithParam<OutputFault> {};

TEST_P(Faults, AreReported)
{
	const OutputFault &f = GetParam();
	Result r = run(TIMESTAMP_BIN, {{}, {}, f.out});
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, f.message);
	EXPECT_EQ(r.status, f.status);
}

INSTANTIATE_TEST_SUITE_P(Stdout, Faults, testing::Values(
	OutputFault{"DiskFull", Stdout::DevFull, "write error: No space left on device\n", 1},
	OutputFault{"Closed", Stdout::Closed, "write error: Bad file descriptor\n", 1},
	OutputFault{"ReadOnly", Stdout::ReadOnly, "write error: Bad file descriptor\n", 1},
	OutputFault{"NoReaderSigpipeIgnored", Stdout::NoReaderIgnored, "write error: Broken pipe\n", 1},
	// SIGPIPE keeps its default action: the writer of a pipeline whose
	// reader has gone ends quietly, as every filter does.
	OutputFault{"NoReaderSigpipeDefault", Stdout::NoReader, "", 128 + SIGPIPE}),
	CaseName{});

} // namespace
