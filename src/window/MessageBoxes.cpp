#include "window/MessageBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>

#include "window/Application.h"
#include "window/Form.h"
#include "window/ScreenCentre.h"

namespace kzm {
namespace {

enum class BoxIcon { None, Stop };

// The window a box belongs to: the main window, whether or not it has the focus (a window in the
// background, or a compositor that activates nothing, has none). Before there is a main window,
// the active window, if any.
QWidget* BoxOwner() {
    if (Application && Application->MainForm()) return static_cast<QWidget*>(Application->MainForm());
    return QApplication::activeWindow();
}

// A dialog that can be asked to make its native window before it shows.
class TBoxDialog : public QDialog {
public:
    using QDialog::QDialog;
    using QDialog::create;

protected:
    // A box has a fixed size: it is never maximised (see RefuseLargerStates).
    void changeEvent(QEvent* event) override {
        QDialog::changeEvent(event);
        RefuseLargerStates(*this, event);
    }
};

void ShowBox(const QString& objectName, const QString& text, BoxIcon icon) {
    // Owned by the main window, so that the desktop keeps it above that window, but placed on the
    // screen's centre, not the owner's. Title, system menu and close box only: a box of fixed size
    // offers no maximise.
    TBoxDialog box(BoxOwner(), Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowCloseButtonHint);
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
    constexpr int kSideMargin = 16;
    layout->setContentsMargins(kSideMargin, 16, kSideMargin, 12);
    layout->setSpacing(16);
    layout->addLayout(content);
    layout->addLayout(buttons);
    // A short text would make a box narrower than its caption.
    layout->addStrut(CaptionFitWidth(box.windowTitle()) - 2 * kSideMargin);

    box.adjustSize();
    // Makes the native window, so that its frame is known where the platform can tell it. Not
    // winId(): asking a widget with a parent for its id makes the parent's controls native windows
    // too, and those are then drawn apart from the window (on Wayland, not until it is clicked).
    box.create();
    box.move(ScreenCentredPosition(screenRect, box.frameGeometry().size()));
    ok->setFocus();
    box.exec();
}

}  // namespace

void ShowInformationBox(const QString& text) { ShowBox(QStringLiteral("InformationBox"), text, BoxIcon::None); }

void ShowErrorBox(const QString& text) { ShowBox(QStringLiteral("ErrorBox"), text, BoxIcon::Stop); }

int CaptionFitWidth(const QString& caption) {
    // Title bars have no font that the toolkit can ask for everywhere: a desktop's theme may name
    // one (the title font), else the window manager uses its own, most often the desktop's
    // general font in bold, or a smaller one.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // The window manager's buttons are about as wide as the bar is high: the window menu's icon,
    // minimise, maximise and close (some window managers show them all on a dialog), and the
    // padding at both ends and around the caption.
    const int barHeight = metrics.height() + 8;
    return metrics.horizontalAdvance(caption) + 5 * barHeight;
}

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
