#pragma once
// The guard of everything a window runs from the event loop (commands, slots, event
// handlers): an exception that escapes the work ends it with the normal cursor and
// the program's error message, and leaves one line in the program's log ("Log.txt")
// naming the work and the exception's own text, so that a reported fault can be
// traced. It never reaches Qt, which cannot unwind through its signal-slot calls.
// Work that catches its own failures and shows a message of its own keeps doing so;
// the guard is the net beneath it.
#include <QObject>

#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace tovk {

// The error message of a command that failed unexpectedly.
inline constexpr std::string_view kUnexpectedErrorText =
    "软件发生一个异常，请重新尝试。如果问题还存在，请与软件供应商联系！";

// Runs work, named command in the log; any exception it raises ends it: every
// pushed override cursor restored, kUnexpectedErrorText shown, and the line
// "command: text" appended to the log (text: what() of a std::exception, else
// "未知异常"; line breaks become blanks; no log before the program folder is known).
// Never throws, also when the log or the message fails.
void RunGuarded(std::string_view command, const std::function<void()>& work) noexcept;

// Connects signal of sender to slot (called with the signal's arguments when it takes
// them, else with none) through the guard under the name command (a text that outlives the connection, such as a
// literal), in the thread and lifetime of context.
template <typename Sender, typename Signal, typename Slot>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       std::string_view command, Slot slot) {
    return QObject::connect(sender, signal, context, [command, slot = std::move(slot)](const auto&... args) {
        RunGuarded(command, [&] {
            if constexpr (std::is_invocable_v<const Slot&, decltype(args)...>)
                slot(args...);
            else
                slot();
        });
    });
}

}  // namespace tovk
