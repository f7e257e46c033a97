/*
 * Picks the menu mode from the side flag g_SetInfo.TenderSide alone.
 */
#include "shell/document/main_window_link.h"

#include "data/globals.h"

namespace tovk {

MenuMode SideMenuMode() { return g_SetInfo.TenderSide ? MenuMode::Tendering : MenuMode::Bidding; }

}  // namespace tovk
