#pragma once
// The guard of everything a window runs from the event loop (commands, slots, event
// handlers): an exception that escapes the work ends it with the program's error
// message and the normal cursor, and never reaches Qt, which cannot unwind through
// its signal-slot calls. Work that catches its own failures and shows a message of
// its own keeps doing so; the guard is the net beneath it.
#include <functional>
#include <string_view>

namespace tovk {

// The error message of a command that failed unexpectedly.
inline constexpr std::string_view kUnexpectedErrorText =
    "软件发生一个异常，请重新尝试。如果问题还存在，请与软件供应商联系！";

// Restores the normal cursor (every override pushed) and shows kUnexpectedErrorText.
// Never throws.
void ShowUnexpectedError() noexcept;

// Runs work; any exception it raises ends it through ShowUnexpectedError and goes no
// further.
void RunGuarded(const std::function<void()>& work) noexcept;

}  // namespace tovk
