#pragma once
// The two message boxes of the program. Both are modal, carry the application title as their
// caption, have one "OK" button that is also the default and the cancel button (Enter and Esc
// close the box), wrap their text where it is wider than half the screen, and appear centred on
// the primary screen. They return when the box has been closed.
#include <QString>

class QFont;

namespace kzm {

// The information box: no icon.
void ShowInformationBox(const QString& text);
// The error box of the exception display: the stop icon.
void ShowErrorBox(const QString& text);

// The width a window needs for its title bar to show caption whole: the caption in the title
// bar's font (bold, as window managers draw titles), and room beside it for the window manager's
// icon and buttons. Boxes are made at least this wide; a narrower one has its caption cut short.
int CaptionFitWidth(const QString& caption);

// The text the exception display shows for an exception's message: the message, followed by "."
// unless it is empty or its last character's code is not above that of "." (so a message ending
// in ".", "!", ")" or a space gets no second mark).
QString ExceptionBoxText(const QString& message);

// The text broken into lines no wider than width pixels in the font: at word boundaries where
// there are any, anywhere inside a word too long for a line (a long path, say).
QString WrapText(const QString& text, const QFont& font, int width);

}  // namespace kzm
