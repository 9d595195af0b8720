// SPDX-License-Identifier: MIT
// The behaviour suite's main.  A run that says nothing proves nothing, so
// the suite ends by saying that it got to its end, and what it ran, on a
// last line of its own, and a listing ends on a line that says so;
// tests/machinery/run_suite.sh, which runs every part of the suite, fails a run
// without that line, or whose tests did not all run.  Each skipped test
// says why on a line of its own.
//
// What ran is counted here, from the tests whose end the suite saw, not
// from what GoogleTest selected: a skip in a global environment, or a
// repeat count of 0, selects tests that then never run.

#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

class Counter : public testing::EmptyTestEventListener {
public:
	int ended = 0;

private:
	void OnTestEnd(const testing::TestInfo &test) override
	{
		++ended;
		const testing::TestResult &result = *test.result();
		for (int i = 0; i < result.total_part_count(); ++i)
			if (result.GetTestPartResult(i).skipped())
				(void)std::printf("SKIPPED: %s.%s: %s\n", test.test_suite_name(), test.name(),
				                  result.GetTestPartResult(i).message());
	}
};

} // namespace

int main(int argc, char **argv)
{
	// Line by line, so that a suite that is killed (a time limit, a
	// signal) still leaves the name of the test it was in.
	(void)std::setvbuf(stdout, nullptr, _IOLBF, 0);
	// On the target's own kernel the programs run natively: a cross
	// build's one suite runs there and under its emulator alike.
	for (int i = 1; i < argc; ++i)
		if (std::string_view(argv[i]) == "--on-target-kernel") {
			harness::on_target_kernel = true;
			std::copy(argv + i + 1, argv + argc + 1, argv + i);
			--argc;
			break;
		}
	testing::InitGoogleTest(&argc, argv);
	testing::UnitTest &suite = *testing::UnitTest::GetInstance();
	auto *counter = new Counter;
	suite.listeners().Append(counter);
	int status = RUN_ALL_TESTS();
	if (GTEST_FLAG_GET(list_tests)) {
		(void)std::puts("suite: listed its tests");
		return status;
	}
	// A skip or a failure outside any test (a global environment's SetUp)
	// is the whole run's.
	const testing::TestResult &outside = suite.ad_hoc_test_result();
	for (int i = 0; i < outside.total_part_count(); ++i)
		(void)std::printf("suite: outside any test: %s: %s\n",
		                  outside.GetTestPartResult(i).skipped() ? "skipped" : "failed",
		                  outside.GetTestPartResult(i).message());
	(void)std::printf("suite: ran to its end: %d run of %d selected, %d in all, %d disabled; "
	                  "%d passed, %d skipped, %d failed\n",
	                  counter->ended, suite.test_to_run_count(), suite.total_test_count(),
	                  suite.disabled_test_count(), suite.successful_test_count(),
	                  suite.skipped_test_count(), suite.failed_test_count());
	return status;
}
