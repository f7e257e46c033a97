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
// Choices: the open and save file dialogs (ChooseFile), the colour dialog
// (ChooseColor), and the folder where the system mounted a drive's disc
// (MountPointOf), so that tests answer them as they answer the message boxes.
//
// With no implementation installed, message boxes show nothing and questions
// return their default button, file and colour dialogs are cancelled, no disc is
// mounted; the progress routines do nothing.
// All of this runs on the main thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovk {

enum class MessageKind { Info, OkCancel, YesNo, YesNoCancel, YesNoDefaultNo, Warning };
enum class MessageResult { Ok, Cancel, Yes, No };

inline constexpr std::string_view kDefaultCaption = "提示";

enum class FileDialogKind { Open, Save };

// One entry of a file dialog's type list: the text the list shows, as it stands
// ("水利文件（*.SL）"), and the extensions whose files it lists, without the dot and
// matched without regard to letter case ("SL"). Folders are always listed.
struct FileType {
    std::string label;
    std::vector<std::string> extensions;
};

struct FileDialogRequest {
    FileDialogKind kind = FileDialogKind::Open;
    std::string caption;
    // The folder the dialog opens in (UTF-8); ChooseFile puts the program folder in
    // place of an empty or missing one, never the process's working folder.
    std::string folder;
    // The proposed file name (save dialogs), a name only or a whole path.
    std::string fileName;
    // The type list, the first one chosen.
    std::vector<FileType> types;
    // Without the dot: given to a chosen name that has no extension.
    std::string defaultExtension;
    // Save dialogs: the dialog itself asks before an existing file is chosen. Off
    // where the caller asks its own question.
    bool confirmOverwrite = false;
};

// A colour as 0xRRGGBB.
using Rgb = std::uint32_t;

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

    // Shows the file dialog of the request; the chosen path (UTF-8), empty when the
    // dialog was cancelled. Open dialogs accept existing files only.
    virtual std::string ChooseFile(const FileDialogRequest& request) = 0;
    // Shows the colour dialog on initial; the confirmed colour, nullopt when cancelled.
    virtual std::optional<Rgb> ChooseColor(Rgb initial) = 0;
    // The folder at which the system has mounted the disc of a drive (its address,
    // "/dev/sr0"); empty when it is not mounted.
    virtual std::string MountPointOf(const std::string& deviceAddress) = 0;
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

// The file dialog of the request (the folder made good, see FileDialogRequest). The
// chosen path comes back with "." and ".." steps resolved by name and gets the
// default extension when it has none; a path of more than
// kMaxDialogPathChars characters is refused (CheckChosenPath). Empty: nothing chosen.
std::string ChooseFile(FileDialogRequest request);
std::optional<Rgb> ChooseColor(Rgb initial);
std::string MountPointOf(const std::string& deviceAddress);

inline constexpr size_t kMaxDialogPathChars = 255;

// Number of characters (Unicode code points) of UTF-8 text.
size_t CharacterCount(std::string_view utf8);

// The chosen path as the dialog reports it: empty when cancelled; a path over 255
// characters shows "选择的文件路径过长，请将文件放置到较短目录" (open) or
// "文件保存的路径过长，请选择较短目录保存" (save), caption "提示", and gives empty.
std::string CheckChosenPath(FileDialogKind kind, std::string chosen);

}  // namespace tovk
