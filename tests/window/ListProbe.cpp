// A test plugin that lets a test watch the real program, built or installed, without a display and
// without a line of test code in the program: Qt loads it as a generic plugin
// (QT_PLUGIN_PATH=DIR QT_QPA_GENERIC_PLUGINS=kzmlistprobe, the plugin in DIR/generic/). When the
// main window is first shown it prints the photograph list as it stands then, a "listed: PATH"
// line per line and then "shown", and closes the window, which ends the program.
//
// With KZM_PROBE_RESIZE=1 it first says which window system the program runs on ("platform:
// NAME"), clicks Resize, says what the box that ends the batch shows ("box: TEXT"), closes that
// box, and says how many of the window's controls have become native windows of their own
// ("native controls: N") before it closes the window.
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QGenericPlugin>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

class ListProbe : public QObject {
public:
    ListProbe() { QCoreApplication::instance()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (auto* box = qobject_cast<QDialog*>(window); box && resizing_) {
            QTimer::singleShot(0, box, [box] {
                const auto* text = box->findChild<QLabel*>(QStringLiteral("Text"));
                std::printf("box: %s\n", text ? text->text().toLocal8Bit().constData() : "");
                std::fflush(stdout);
                box->close();
            });
            return false;
        }
        if (done_) return false;
        const auto* list = window->isWindow() ? window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")) : nullptr;
        if (!list) return false;
        done_ = true;
        for (const QString& line : list->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            std::printf("listed: %s\n", line.toLocal8Bit().constData());
        std::printf("shown\n");
        std::fflush(stdout);
        const bool resize = qEnvironmentVariableIntValue("KZM_PROBE_RESIZE") == 1;
        QTimer::singleShot(0, window, [this, resize, target = QPointer<QWidget>(window)] {
            if (!target) return;
            if (resize) ClickResize(target);
            if (target) target->close();
        });
        return false;
    }

    void ClickResize(QWidget* window) {
        std::printf("platform: %s\n", QGuiApplication::platformName().toLocal8Bit().constData());
        std::fflush(stdout);
        QWidget* button = window->findChild<QWidget*>(QStringLiteral("Image3"));
        if (!button) return;
        const QPointF middle = QRectF(button->rect()).center();
        resizing_ = true;
        QMouseEvent press(QEvent::MouseButtonPress, middle, button->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, button->mapToGlobal(middle), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(button, &release);  // returns once the box is closed
        resizing_ = false;
        int native = 0;
        for (const QWidget* control : window->findChildren<QWidget*>())
            if (control->internalWinId()) ++native;
        std::printf("native controls: %d\n", native);
        std::fflush(stdout);
    }

private:
    bool done_ = false;
    bool resizing_ = false;
};

class ListProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ListProbe.json")

public:
    QObject* create(const QString& key, const QString&) override {
        return key == QLatin1String("kzmlistprobe") ? new ListProbe : nullptr;
    }
};

}  // namespace

#include "ListProbe.moc"
