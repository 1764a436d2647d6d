#pragma once
// A status bar in simple mode: one text, the status line, left-aligned across its whole width in
// the system's status-bar font, on the button-face colour, without a size grip.
#include <QStatusBar>

#include "window/AlignDock.h"

namespace kzm {

class TStatusBar : public QStatusBar {
    Q_OBJECT
    Q_PROPERTY(bool simplePanel READ SimplePanel WRITE SetSimplePanel)
    Q_PROPERTY(QString simpleText READ SimpleText WRITE SetSimpleText)
    Q_PROPERTY(kzm::TAlignDock::TAlign align READ Align WRITE SetAlign)

public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Only simple mode is offered: the bar never holds panels.
    bool SimplePanel() const { return true; }
    void SetSimplePanel(bool) {}

    QString SimpleText() const { return currentMessage(); }
    // Shows the text and repaints the bar at once, without an event-loop turn, so that a long
    // command that sets it shows its progress. Setting the text already shown changes nothing.
    void SetSimpleText(const QString& text);

    TAlignDock::TAlign Align() const { return TAlignDock::Of(*this); }
    void SetAlign(TAlignDock::TAlign align) { TAlignDock::Apply(*this, align); }
};

}  // namespace kzm
