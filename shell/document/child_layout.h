#pragma once
// The fixed parts of the project window that the layout appliers walk: the grid
// button panels per page with their buttons and tags, the lower panels of the bill
// pages with their splitters, the norm sub-grid button panels, and the pages that
// the finding codes of the checks lead to.
#include <span>

namespace tovk {

// What a grid button does: one of the row commands of the grid's control, or
// nothing here (the template and Excel exchange of grid contents with files).
enum class GridCommand { None, Add, Insert, Delete, DeleteAll };

// A button's tag selects its Config.ini section: 101 Add, 102 Insert, 103 Del,
// 104 DelAll, 201 and 301 Export, 202 and 302 Import; any other tag (0) has none.
struct GridButtonDef {
    const char* name;
    const char* caption;
    int tag;
    GridCommand command = GridCommand::None;
    bool importsRows = false;  // an import without an import tag (the wind-price template)
};

// Whether the button adds, inserts, deletes or imports rows of its grid: such a
// button is of no use while the grid takes no edits.
bool ChangesRows(const GridButtonDef& button);

// A button panel placed on a page; the page's component name is the Config.ini key
// of its buttons. hideAt: the number of hidden buttons that hides the panel outside
// maintenance mode.
struct ButtonPanelDef {
    const char* page;
    const char* panel;
    const char* grid;
    int hideAt;
    std::span<const GridButtonDef> buttons;
};

// The counted grid button panels, page by page in the order of the main pages.
std::span<const ButtonPanelDef> GridButtonPanels();
// The eight norm sub-grid button panels (shown or hidden as a group, never counted).
std::span<const ButtonPanelDef> SubGridButtonPanels();

// A bill page's lower panel (the norm sub-grids) and the splitter it sits in.
struct LowerPanelDef {
    const char* page;
    const char* panel;
    const char* splitter;
    const char* pageControl;  // the norm sub-pages 定额含量 / 定额取费
    const char* resourceGrid;
    const char* feeGrid;
};
std::span<const LowerPanelDef> BillLowerPanels();

// Finding codes of the checks and where they lead, in the order they are compared.
struct NavigationDef {
    const char* code;
    const char* page;     // main page
    const char* subPage;  // nullptr: none
    const char* grid;
};
std::span<const NavigationDef> NavigationTargets();

}  // namespace tovk
