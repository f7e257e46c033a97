#pragma once
namespace tovk {

// The families of the faces derived from fonts-noto-cjk's serif and sans faces, whose
// character maps give each glyph the program's own characters draw to that character
// alone, so that the text of a printed PDF reads back as printed (see font_face.h).
inline constexpr char kPrintSerifFamily[] = "TOVK Song";
inline constexpr char kPrintSansFamily[] = "TOVK Hei";

// The face and size a notes editor (招标说明, 填表须知) starts in: 宋体 五号, the
// body text of the shipped tender notes.
inline constexpr char kNotesFamily[] = "宋体";
inline constexpr double kNotesPointSize = 10.5;

// Registers the derived faces (once per process) and maps the fonts the forms and
// templates name ("宋体" and its Latin name) to the serif one, falling back on the
// installed CJK fonts, and "Arial" to "DejaVu Sans" with the sans one for Chinese.
// Needs the application object.
void InstallFontSubstitutions();

}  // namespace tovk
