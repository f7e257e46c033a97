#pragma once
// The main window as the project window and the project's life reach it: its menu
// states. A menu state is a project state and a menu mode; their numbers are those
// of the menu-state message and of the sections of MenuSet.ini (the main window maps
// them to sections).
namespace tovk {

enum class ProjectState : int {
    None = 0,    // no project open
    Open = 1,    // a project open
    Closed = 2,  // treated as None
};

enum class MenuMode : int {
    Tendering = 0,    // the tendering side's sections
    Bidding = 1,      // the bidding side's sections
    Maintenance = 2,  // every item visible and enabled
    CheckLock = 3,    // a check runs: saving, importing and checking disabled
};

// The mode of the program's side (g_SetInfo.TenderSide).
MenuMode SideMenuMode();

class IMainWindow {
public:
    virtual void ApplyMenuState(ProjectState state, MenuMode mode) = 0;

protected:
    ~IMainWindow() = default;
};

}  // namespace tovk
