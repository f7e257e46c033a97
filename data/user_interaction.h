#pragma once
// Message boxes and the shared progress window, reached by the whole core through
// the free functions below. The core has no GUI: the program installs its Qt
// implementation of IUserInteraction at start-up, tests install a fake
// (tests/support/fake_interaction.h) that records the calls and answers questions.
//
// Message boxes are application-modal and on top of every window; the first button
// is the default one (No for AskYesNoDefaultNo). The caption is "提示" unless the caller gives another.
//
//   routine          buttons              icon          result
//   ShowInfo         OK                   information   none
//   ShowWarning      OK                   warning       none
//   AskOkCancel      OK, Cancel           question      Ok or Cancel
//   AskYesNo         Yes, No              question      Yes or No
//   AskYesNoCancel   Yes, No, Cancel      question      Yes, No or Cancel
//   AskYesNoDefaultNo Yes, No            information   Yes or No (No is the default button)
//
// Progress: one shared window (title, bar), application-modal: input to the other
// windows is refused while the operation runs on.
//   ShowProgress(title, max)  shows it (or brings it to the front) with the title
//                             and the bar's maximum; the position is kept when the
//                             window already exists.
//   SetProgressText(text)     sets the title; repaints and processes pending events.
//   StepProgress(n)           adds n to the position (wrapping to 0 at the maximum);
//                             repaints and processes pending events.
//   CloseProgress()           closes and destroys the window.
//   The last three do nothing when no window is shown.
//   ProcessPendingEvents()    lets the interface handle pending events; long
//                             operations call it to stay responsive.
//
// With no implementation installed, message boxes show nothing and questions
// return their default button; the progress routines do nothing.
// All of this runs on the main thread only.
#include <string_view>

namespace tovk {

enum class MessageKind { Info, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, Warning };
enum class MessageResult { Ok, Cancel, Yes, No };

inline constexpr std::string_view kDefaultCaption = "提示";

class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;
    // Shows a message box of the given kind and returns the button pressed (Ok for
    // MessageKind::Info and MessageKind::Warning).
    virtual MessageResult ShowMessage(MessageKind kind, std::string_view text, std::string_view caption) = 0;

    virtual void ShowProgress(std::string_view title, int maximum) = 0;
    virtual void SetProgressText(std::string_view text) = 0;
    virtual void StepProgress(int n) = 0;
    virtual void CloseProgress() = 0;
    virtual void ProcessPendingEvents() = 0;
};

// Installs the implementation (not owned; nullptr removes it) and returns the one
// installed before.
IUserInteraction* SetUserInteraction(IUserInteraction* ui);
IUserInteraction* CurrentUserInteraction();

void ShowInfo(std::string_view text, std::string_view caption = kDefaultCaption);
void ShowWarning(std::string_view text, std::string_view caption = kDefaultCaption);
MessageResult AskOkCancel(std::string_view text, std::string_view caption = kDefaultCaption);
MessageResult AskYesNo(std::string_view text, std::string_view caption = kDefaultCaption);
MessageResult AskYesNoCancel(std::string_view text, std::string_view caption = kDefaultCaption);
// A question whose safe answer is No (overwriting a file): without an implementation
// installed it answers No.
MessageResult AskYesNoDefaultNo(std::string_view text, std::string_view caption = kDefaultCaption);

void ShowProgress(std::string_view title, int maximum);
void SetProgressText(std::string_view text);
void StepProgress(int n);
void CloseProgress();
void ProcessPendingEvents();

}  // namespace tovk
