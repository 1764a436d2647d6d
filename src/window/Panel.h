#pragma once
// A panel: a plain rectangle filled with its colour, with no caption, bevel or border, that holds
// other controls. It never takes the keyboard focus.
#include <QColor>
#include <QWidget>

#include "window/AlignDock.h"

namespace kzm {

class TPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
    Q_PROPERTY(kzm::TAlignDock::TAlign align READ Align WRITE SetAlign)

public:
    explicit TPanel(QWidget* parent = nullptr);

    QColor Color() const;
    void SetColor(const QColor& colour);
    TAlignDock::TAlign Align() const { return TAlignDock::Of(*this); }
    void SetAlign(TAlignDock::TAlign align) { TAlignDock::Apply(*this, align); }
};

}  // namespace kzm
