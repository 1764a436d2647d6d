#pragma once
// A label: one or more lines of plain text, left-aligned from its top-left corner, a new line at
// each line break and no wrapping of its own. Its background is its parent's colour, it never
// takes the focus and it does not react to the mouse.
//
// Its size is the one the layout gives, which is the size of its text in the layout's fonts at
// 96 dpi. It is not measured again here: the installed fonts are metric-compatible stand-ins that
// the rasteriser measures a pixel or two differently, and the window's geometry must not move.
#include <QColor>
#include <QLabel>

namespace kzm {

class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString fontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int fontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(bool fontBold READ FontBold WRITE SetFontBold)
    Q_PROPERTY(QColor fontColor READ FontColor WRITE SetFontColor)

public:
    explicit TLabel(QWidget* parent = nullptr);

    QString FontName() const;
    void SetFontName(const QString& name);
    int FontHeight() const;
    void SetFontHeight(int pixels);
    bool FontBold() const;
    void SetFontBold(bool bold);
    QColor FontColor() const;
    void SetFontColor(const QColor& colour);
};

}  // namespace kzm
