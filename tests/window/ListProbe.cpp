// A test plugin that lets a test watch the real program, built or installed, without a display and
// without a line of test code in the program: Qt loads it as a generic plugin
// (QT_PLUGIN_PATH=DIR QT_QPA_GENERIC_PLUGINS=kzmlistprobe, the plugin in DIR/generic/). When the
// main window is first shown it prints the photograph list as it stands then, a "listed: PATH"
// line per line and then "shown", and closes the window, which ends the program.
#include <QCoreApplication>
#include <QEvent>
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
        if (done_ || event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        const auto* list = window->isWindow() ? window->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")) : nullptr;
        if (!list) return false;
        done_ = true;
        for (const QString& line : list->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            std::printf("listed: %s\n", line.toLocal8Bit().constData());
        std::printf("shown\n");
        std::fflush(stdout);
        QTimer::singleShot(0, window, [target = QPointer<QWidget>(window)] {
            if (target) target->close();
        });
        return false;
    }

private:
    bool done_ = false;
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
