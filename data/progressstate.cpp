/*
 * Moves a bounded progress position that wraps to 0 at its maximum.
 */
#include "data/progressstate.h"

#include <algorithm>

namespace tovk {

// Takes 64 bits so that pos_ + n cannot overflow before it is clamped.
void ProgressState::SetClamped(int64_t p) {
    pos_ = static_cast<int32_t>(std::clamp<int64_t>(p, 0, max_));
}

void ProgressState::SetMaximum(int32_t maximum) {
    max_ = std::max(maximum, 0);
    SetClamped(pos_);
}

void ProgressState::Step(int32_t n) {
    SetClamped(static_cast<int64_t>(pos_) + n);
    if (pos_ == max_) pos_ = 0;
}

void ProgressState::Tick() {
    if (pos_ == max_) pos_ = 0;
    SetClamped(static_cast<int64_t>(pos_) + 5);
}

}  // namespace tovk
