#pragma once
namespace tovk {
// Maps the fonts the forms and templates name ("宋体" and its Latin name) to the
// installed CJK fonts, and "Arial" to "DejaVu Sans".
void InstallFontSubstitutions();
}  // namespace tovk
