#include "window/PictureAccessible.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include "window/Image.h"
#include "window/MainForm.h"

namespace kzm {
namespace {

// A click cannot reach a picture-button while a modal dialog or box is open (the toolkit keeps the
// mouse from the windows behind it) or while the form runs a command (it drops all input); nor
// can a press: a screen reader reaches the picture directly, past both.
bool TakesPresses(const TImage& image) {
    if (QApplication::activeModalWidget()) return false;
    const auto* form = qobject_cast<const TForm1*>(image.window());
    return !form || !form->Busy();
}

}  // namespace

TPictureAccessible::TPictureAccessible(TImage* image) : QAccessibleWidget(image, QAccessible::Graphic) {}

TImage* TPictureAccessible::Image() const { return static_cast<TImage*>(widget()); }

bool TPictureAccessible::IsButton() const { return Image() && static_cast<bool>(Image()->OnClick); }

QAccessible::Role TPictureAccessible::role() const { return IsButton() ? QAccessible::Button : QAccessible::Graphic; }

QStringList TPictureAccessible::actionNames() const {
    if (!IsButton() || !Image()->isEnabled()) return {};
    return {pressAction()};
}

void TPictureAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction() || !actionNames().contains(actionName) || !TakesPresses(*Image())) return;
    // Asked again when the press runs: a dialog opened or a command begun in between counts too.
    QTimer::singleShot(0, Image(), [image = QPointer<TImage>(Image())] {
        if (image && TakesPresses(*image)) image->Click();
    });
}

QStringList TPictureAccessible::keyBindingsForAction(const QString&) const { return {}; }

QAccessibleInterface* PictureAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kzm::TImage") && object && object->isWidgetType())
        return new TPictureAccessible(static_cast<TImage*>(object));
    return nullptr;
}

}  // namespace kzm
