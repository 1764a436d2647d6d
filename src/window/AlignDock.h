#pragma once
// Docking of a control in its parent: alTop and alBottom keep it across the parent's full width
// at that edge, at its own height, now and whenever the parent changes size.
#include <QObject>

class QWidget;

namespace kzm {

class TAlignDock : public QObject {
    Q_OBJECT
public:
    enum TAlign { alNone, alTop, alBottom };
    Q_ENUM(TAlign)

    // Replaces any docking the control had.
    static void Apply(QWidget& control, TAlign align);
    static TAlign Of(const QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TAlignDock(QWidget& control, TAlign align);
    void Dock();

    QWidget& control_;
    TAlign align_;
};

}  // namespace kzm
