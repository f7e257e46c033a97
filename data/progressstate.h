#pragma once
// Position of the shared progress bar, kept apart from the widget: QProgressBar
// silently ignores a value outside its range, so the bar only ever shows this state.
//
// The position always stays within 0 .. maximum.
//   Step(n): position + n, clamped to the maximum; a position that then equals the
//            maximum starts again at 0.
//   Tick():  (every half second) a position at the maximum starts again at 0, then
//            the position moves on by 5, clamped to the maximum. With maximum 10
//            the bar shows 5, 10, 5, 10; with maximum 7 it shows 5, 7, 5, 7.
#include <cstdint>

namespace tovk {

class ProgressState {
public:
    // A new maximum (negative counts as 0); the position is kept, clamped to it.
    void SetMaximum(int32_t maximum);
    void Step(int32_t n);
    void Tick();

    int32_t Position() const { return pos_; }
    int32_t Maximum() const { return max_; }

private:
    void SetClamped(int64_t p);

    int32_t max_ = 0;
    int32_t pos_ = 0;
};

}  // namespace tovk
