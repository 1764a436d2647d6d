#include "window/PictureAccessible.h"

#include <QPointer>
#include <QTimer>

#include "window/Image.h"

namespace kzm {

TPictureAccessible::TPictureAccessible(TImage* image) : QAccessibleWidget(image, QAccessible::Graphic) {}

TImage* TPictureAccessible::Image() const { return static_cast<TImage*>(widget()); }

bool TPictureAccessible::IsButton() const { return Image() && static_cast<bool>(Image()->OnClick); }

QAccessible::Role TPictureAccessible::role() const { return IsButton() ? QAccessible::Button : QAccessible::Graphic; }

QStringList TPictureAccessible::actionNames() const {
    if (!IsButton() || !Image()->isEnabled()) return {};
    return {pressAction()};
}

void TPictureAccessible::doAction(const QString& actionName) {
    if (actionName != pressAction() || !actionNames().contains(actionName)) return;
    QTimer::singleShot(0, Image(), [image = QPointer<TImage>(Image())] {
        if (image) image->Click();
    });
}

QStringList TPictureAccessible::keyBindingsForAction(const QString&) const { return {}; }

QAccessibleInterface* PictureAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("kzm::TImage") && object && object->isWidgetType())
        return new TPictureAccessible(static_cast<TImage*>(object));
    return nullptr;
}

}  // namespace kzm
