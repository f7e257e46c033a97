// Position of the shared progress bar: steps, timer ticks and a new maximum.
#include <gtest/gtest.h>

#include <vector>

#include "data/progressstate.h"

using namespace tovk;

TEST(ProgressState, StepClampsAndWrapsAtTheMaximum) {
    struct Case {
        int max, pos, step, expect;
    } cases[] = {
        {100, 98, 2, 0},   // reaching the maximum starts again
        {100, 98, 1, 99},
        {100, 98, 5, 0},   // past the maximum counts as reaching it
        {100, 3, -10, 0},  // never below 0
        {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        ProgressState s;
        s.SetMaximum(c.max);
        if (c.pos) s.Step(c.pos);
        ASSERT_EQ(s.Position(), c.pos);
        s.Step(c.step);
        EXPECT_EQ(s.Position(), c.expect) << c.max << " " << c.pos << " " << c.step;
    }
}

TEST(ProgressState, TicksCycleEvenWhenTheMaximumIsNoMultipleOfFive) {
    for (auto [max, expect] : {std::pair{10, std::vector<int>{5, 10, 5, 10}}, std::pair{7, std::vector<int>{5, 7, 5, 7}},
                               std::pair{3, std::vector<int>{3, 3, 3}}}) {
        ProgressState s;
        s.SetMaximum(max);
        std::vector<int> seen;
        for (size_t i = 0; i < expect.size(); ++i) {
            s.Tick();
            seen.push_back(s.Position());
        }
        EXPECT_EQ(seen, expect) << max;
    }
}

TEST(ProgressState, NewMaximumKeepsThePositionClamped) {
    ProgressState s;
    s.SetMaximum(100);
    s.Step(60);
    s.SetMaximum(200);
    EXPECT_EQ(s.Position(), 60);
    s.SetMaximum(40);
    EXPECT_EQ(s.Position(), 40);
    EXPECT_EQ(s.Maximum(), 40);
    s.Tick();  // at the maximum: back to 0, then 5
    EXPECT_EQ(s.Position(), 5);
    s.SetMaximum(-3);
    EXPECT_EQ(s.Maximum(), 0);
    EXPECT_EQ(s.Position(), 0);
}
