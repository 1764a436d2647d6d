/*
 * Fixes a label's look at construction, then reads font properties straight from the widget and
 * passes changes to the ControlStyle helpers.
 */
#include "window/Label.h"

#include "window/ControlStyle.h"

namespace kzm {

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    // The default, auto-detection, would render text resembling HTML as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(false);
    setMargin(0);
    setIndent(0);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString TLabel::FontName() const { return font().family(); }
// Qualified because the unqualified name would find this member, not the helper.
void TLabel::SetFontName(const QString& name) { kzm::SetFontName(*this, name); }
// Gives -1 when the font's size was set in points.
int TLabel::FontHeight() const { return font().pixelSize(); }
void TLabel::SetFontHeight(int pixels) { kzm::SetFontHeight(*this, pixels); }
bool TLabel::FontBold() const { return font().bold(); }
void TLabel::SetFontBold(bool bold) { kzm::SetFontBold(*this, bold); }
QColor TLabel::FontColor() const { return palette().color(QPalette::WindowText); }
void TLabel::SetFontColor(const QColor& colour) { kzm::SetFontColor(*this, colour); }

}  // namespace kzm
