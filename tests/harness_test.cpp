// SPDX-License-Identifier: MIT
// The harness's own promises, which the behaviour tests rest on: what it
// starts gets only the standard descriptors, a program that leaves a
// process holding its output fails its test at once, and a status it
// could not collect fails the test rather than reading as 0, each write
// to stdout is seen as it was made, and an exit status is never taken for
// a signal.

#include "harness.h"
#include "programs.h"

#include <gtest/gtest-spi.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using harness::run;

TEST(Harness, StartsProgramsWithTheStandardDescriptorsAlone)
{
	// One this process holds without close-on-exec, as it may inherit
	// one from whatever started it.
	int inherited = open("/dev/null", O_RDONLY);
	ASSERT_GE(inherited, 3);
	harness::Result r = run(FIXTURE_BIN, {.args = {"descriptors"}});
	(void)close(inherited);
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.status, 0) << r.err;
}

// Whether the process `pid` is gone (or a zombie, which its new parent
// has yet to collect).
bool gone(long pid)
{
	std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
	std::string line;
	if (!std::getline(stat, line))
		return true;
	std::size_t end = line.rfind(')');
	return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'Z';
}

harness::Result lingering;

TEST(Harness, FailsAProgramThatLeavesAProcessHoldingItsOutput)
{
	auto started = std::chrono::steady_clock::now();
	EXPECT_NONFATAL_FAILURE(lingering = run(FIXTURE_BIN, {.args = {"linger"}}),
	                        "exited, but left a process holding its output");
	EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
	long child = std::strtol(lingering.err.c_str(), nullptr, 10);
	ASSERT_GT(child, 0) << lingering.err;
	// Ended with the program, not left behind.
	for (int i = 0; i < 100 && !gone(child); ++i) {
		timespec pause{.tv_sec = 0, .tv_nsec = 10000000};
		(void)nanosleep(&pause, nullptr);
	}
	EXPECT_TRUE(gone(child)) << "the program's child " << child << " is still running";
}

// The one-write cases rest on this: two writes come back as two, even
// read only after both were made, where a plain pipe would give them as
// one.
TEST(Harness, SeesEachWriteApart)
{
	harness::Result r = run(FIXTURE_BIN, {.args = {"twice"}, .out = harness::Stdout::HeldPipe});
	EXPECT_EQ(r.writes, (std::vector<std::string>{"a\n", "b\n"}));
	EXPECT_EQ(r.status, 0) << r.err;
}

// ... and, where it traces the program, the kernel counts them, on a
// file too.
TEST(Harness, CountsEachWrite)
{
	SKIP_WHERE_IMPOSSIBLE(harness::why_writes_cannot_be_counted(FIXTURE_BIN))
	harness::Result r = run(FIXTURE_BIN, {.args = {"twice"}, .out = harness::Stdout::File});
	EXPECT_EQ(r.file, "a\nb\n");
	EXPECT_EQ(r.write_calls, 2);
	EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Harness, TellsAnExitStatusFromDeathBySignal)
{
	harness::Result exited = run(FIXTURE_BIN, {.args = {"exit", std::to_string(128 + SIGPIPE)}});
	EXPECT_EQ(exited.status, 128 + SIGPIPE);
	EXPECT_EQ(exited.signal, 0);
	harness::Result killed = run(FIXTURE_BIN, {.args = {"raise", std::to_string(SIGPIPE)}});
	EXPECT_EQ(killed.status, -1);
	EXPECT_EQ(killed.signal, SIGPIPE);
}

TEST(Harness, FailsAProgramThatLeavesAProcessInASessionOfItsOwn)
{
	SKIP_WHERE_IMPOSSIBLE(harness::why_leftovers_cannot_be_seen())
	EXPECT_NONFATAL_FAILURE(run(FIXTURE_BIN, {.args = {"detach"}}), "in a process group of its own");
	EXPECT_EQ(run(FIXTURE_BIN, {.args = {"descriptors"}}).status, 0);
}

TEST(Harness, FailsARunWhoseStatusWasLost)
{
	// With SIGCHLD ignored, the kernel reaps the program itself, and
	// its status is nowhere to be had.
	struct sigaction ignore{};
	struct sigaction old{};
	ignore.sa_handler = SIG_IGN;
	ASSERT_EQ(sigaction(SIGCHLD, &ignore, &old), 0);
	EXPECT_NONFATAL_FAILURE(run(TIMESTAMP_BIN), "was lost");
	(void)sigaction(SIGCHLD, &old, nullptr);
}

} // namespace
