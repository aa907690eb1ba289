// The tests' entry point: every test runs as a run of its own would, with a
// run state (held directories, handle table, record store) made fresh at its
// start and gone at its end, so that no test sees what another left.
#include <gtest/gtest.h>

#include <optional>

#include "catalogue/run_state.h"

namespace {

class RunStatePerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { state_.emplace(); }
    void OnTestEnd(const testing::TestInfo&) override { state_.reset(); }

    std::optional<RunState> state_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The listeners' list owns what it is given.
    testing::UnitTest::GetInstance()->listeners().Append(new RunStatePerTest);
    return RUN_ALL_TESTS();
}
