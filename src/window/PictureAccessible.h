#pragma once
// What assistive technology (a screen reader, over AT-SPI) learns of a picture control. A
// picture-button stays out of the keyboard's reach, as every picture does, but a screen reader
// finds it as a button under its accessible name ("Find", "Resize", set in the layout) and can
// press it. A picture without a click action is a graphic.
#include <QAccessibleWidget>

namespace kzm {

class TImage;

class TPictureAccessible : public QAccessibleWidget {
public:
    explicit TPictureAccessible(TImage* image);

    QAccessible::Role role() const override;
    QStringList actionNames() const override;
    // The press runs at the next turn of the event loop, as a toolkit button's does, so that the
    // caller's request has returned before the command opens its dialog or box. While a modal
    // dialog or box is open, or the main form runs a command, a press starts nothing, as a click
    // does not.
    void doAction(const QString& actionName) override;
    // No key presses a picture-button.
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    TImage* Image() const;
    bool IsButton() const;
};

// For QAccessible::installFactory: the interface of every picture control.
QAccessibleInterface* PictureAccessibleFactory(const QString& className, QObject* object);

}  // namespace kzm
