#include "window/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include "window/Application.h"
#include "window/ScreenCentre.h"

namespace kzm {
namespace {

enum class BoxIcon { None, Stop };

void ShowBox(const QString& objectName, const QString& text, BoxIcon icon) {
    // Owned by the active window, so that the desktop keeps it above that window, but placed on
    // the screen's centre, not the owner's.
    QDialog box(QApplication::activeWindow(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                  Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    box.setObjectName(objectName);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(Application ? Application->Title() : QString());

    auto* content = new QHBoxLayout;
    if (icon == BoxIcon::Stop) {
        auto* iconLabel = new QLabel(&box);
        iconLabel->setObjectName(QStringLiteral("Icon"));
        const int size = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
        iconLabel->setPixmap(box.style()->standardIcon(QStyle::SP_MessageBoxCritical, nullptr, &box).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop);
        content->addWidget(iconLabel);
        content->addSpacing(12);
    }
    auto* textLabel = new QLabel(&box);
    textLabel->setObjectName(QStringLiteral("Text"));
    textLabel->setTextFormat(Qt::PlainText);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 640, 480);
    textLabel->setText(WrapText(text, textLabel->font(), screenRect.width() / 2));
    content->addWidget(textLabel, 1, Qt::AlignVCenter);

    auto* ok = new QPushButton(QStringLiteral("OK"), &box);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setDefault(true);  // Enter; Esc rejects the dialog, which closes it the same way
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(&box);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(16);
    layout->addLayout(content);
    layout->addLayout(buttons);

    box.adjustSize();
    (void)box.winId();  // makes the native window, so that its frame is known where the platform can tell it
    box.move(ScreenCentredPosition(screenRect, box.frameGeometry().size()));
    ok->setFocus();
    box.exec();
}

}  // namespace

void ShowInformationBox(const QString& text) { ShowBox(QStringLiteral("InformationBox"), text, BoxIcon::None); }

void ShowErrorBox(const QString& text) { ShowBox(QStringLiteral("ErrorBox"), text, BoxIcon::Stop); }

QString ExceptionBoxText(const QString& message) {
    if (!message.isEmpty() && message.back().unicode() > u'.') return message + QLatin1Char('.');
    return message;
}

QString WrapText(const QString& text, const QFont& font, int width) {
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
            any = true;
        }
        layout.endLayout();
        if (!any) lines << QString();
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace kzm
