#pragma once
// A form: a top-level window whose layout is loaded from the program's resources. It adds to the
// toolkit's window the settings the layout gives: a background colour, a font, a border style and
// where it appears when first shown.
#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace kzm {

// Where a window system maximises or fills the screen with a window of fixed size anyway (Qt's
// own title bar on Wayland offers maximise whatever the window's hints say, and the compositor
// then asks for it), the window goes back to its normal state at once; its size never changes.
// Call from changeEvent with the event.
void RefuseLargerStates(QWidget& window, QEvent* event);

class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ Color WRITE SetColor)
    Q_PROPERTY(QString fontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int fontHeight READ FontHeight WRITE SetFontHeight)
    Q_PROPERTY(TBorderStyle borderStyle READ BorderStyle WRITE SetBorderStyle)
    Q_PROPERTY(TPosition position READ Position WRITE SetPosition)

public:
    enum TBorderStyle {
        bsSizeable,  // an ordinary window
        // A fixed-size dialog frame: the user cannot resize it, and its title bar offers only
        // closing (no minimise or maximise), its window menu only Move and Close.
        bsDialog,
    };
    Q_ENUM(TBorderStyle)
    enum TPosition {
        poDesigned,      // where the layout or the window manager puts it
        poScreenCenter,  // centred on the primary screen when first shown
    };
    Q_ENUM(TPosition)

    explicit TForm(QWidget* parent = nullptr);

    QColor Color() const;
    void SetColor(const QColor& colour);
    QString FontName() const;
    void SetFontName(const QString& name);
    int FontHeight() const;
    void SetFontHeight(int pixels);
    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TPosition Position() const { return position_; }
    void SetPosition(TPosition position) { position_ = position; }

    // Placing and fixing the frame happen at the first showing only; later showings (a restore
    // after minimising) leave the window where it was.
    void setVisible(bool visible) override;

    // True while the first showing's centring still watches the window manager's frame.
    bool Placing() const { return placing_.isActive(); }

protected:
    // Closing the application's main form ends the program, whatever other windows are open.
    void closeEvent(QCloseEvent* event) override;
    // Centres the window again whenever the window manager's frame changes while it is placed.
    bool event(QEvent* event) override;
    // A fixed-size window is never maximised or full screen (RefuseLargerStates).
    void changeEvent(QEvent* event) override;

private:
    // Moves the window so that its frame, as the window system tells it now, is centred on the
    // primary screen, and ends the placing once the frame has stayed centred for a while.
    void KeepCentred();

    TBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    bool shownBefore_ = false;
    QTimer placing_;              // ticks while the first showing's centring is in progress
    QElapsedTimer placingSince_;  // since the first showing
    QElapsedTimer centredSince_;  // since the frame was last found centred; invalid while it is not
    QMargins centredMargins_;     // the frame's margins at that moment
};

}  // namespace kzm
