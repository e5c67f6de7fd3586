// SPDX-License-Identifier: MIT
// Every test starts from the state a process starts with: the run state and
// the report as murv's start leaves them, and no clock register loaded.  A
// test that leaves a failed report write, a hint or a loaded register behind
// then cannot change the result of the next, in whatever order they run
// (--gtest_shuffle).
#include "gtest/gtest.h"
#include "murv/murv.h"
#include "scsubs/scsubs.h"

namespace {

class ResetEachTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override
    {
        resetbase();
        clkset_reset();
        switches_reset();
    }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ResetEachTest);
    return true;
}();

}   // namespace
