#pragma once
// The 28 grids of the project window as the form defines them: name, table, binding
// control, page, and per column its component name, default caption and whether it
// shows a check box. The window builds its grids from this table, the layout file
// GridColumns.ini is keyed by these names (and generated from them at build time),
// and the layout applier falls back on these captions. Plain C++ (the build tool
// that writes GridColumns.ini reads it too).
#include <array>
#include <span>
#include <string_view>

namespace tovk {

struct GridColumnDef {
    const char* name;     // component name: the key prefix in GridColumns.ini
    const char* caption;  // caption when the layout file gives none (may be empty)
    bool checkBox = false;
};

struct GridDef {
    const char* name;          // component name of the grid, e.g. "DataViewjbxx"
    const char* table;         // table code; "DEHL" / "ZMQF" for the norm sub-grids
    const char* controlClass;  // binding control class
    const char* page;          // component name of the (sub-)page that holds the grid
    bool rowIndicator;         // a leading indicator column with the row numbers
    bool userSort;             // the user may sort by clicking a header
    std::span<const GridColumnDef> columns;
};

inline constexpr int kGridCount = 28;
// In the order in which the window creates and binds their controls.
extern const std::array<GridDef, kGridCount> kGridDefs;

// The definition of a grid by its exact (case-sensitive) name; nullptr when none.
const GridDef* FindGridDef(std::string_view name);

}  // namespace tovk
