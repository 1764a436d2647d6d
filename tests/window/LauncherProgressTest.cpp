// The batch's progress on the desktop's task-bar button or dock icon: the LauncherEntry signals a
// listener sees on the session bus during Resize batches. Run on a private bus
// (dbus-run-session), with the window on the offscreen platform.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <QVariantMap>
#include <filesystem>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "support/TestSupport.h"
#include "window/LauncherProgress.h"

namespace kzm::test {
namespace {

// Checks the whole sequence of progress signals, not just the last one. LauncherListener appends
// each signal to updates as it arrives on its own bus connection, and tests compare that vector
// with the expected list. Delivery needs a running event loop, so a test waits for the hiding
// update, which ends a batch, before it compares. The fixture lists four photographs, which makes
// one finished photograph a step of 0.25.
struct Update {
    QString app;
    double progress = -1;
    bool visible = false;
    bool operator==(const Update&) const = default;
};

void PrintTo(const Update& update, std::ostream* out) {
    *out << update.app.toStdString() << " " << update.progress << (update.visible ? " shown" : " hidden");
}

// Listens, on a connection of its own as a dock would, to every LauncherEntry signal on the bus.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    LauncherListener() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener"))) {
        // Empty service and path match any sender. The slot is looked up by its signature text, so
        // that text must follow OnUpdate's parameters.
        connected = bus_.isConnected() &&
                    bus_.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"),
                                 this, SLOT(OnUpdate(QString, QVariantMap)));
    }
    // Gives the name back, so the listener of the next test opens a new connection under it.
    ~LauncherListener() override { QDBusConnection::disconnectFromBus(QStringLiteral("listener")); }

    // Waits until the last update seen hides the progress, or for at most a few seconds.
    bool WaitForHidden() {
        // An empty vector does not count as hidden; otherwise the wait would end before the first
        // signal came in.
        return QTest::qWaitFor([this] { return !updates.empty() && !updates.back().visible; }, 5000);
    }

    bool connected = false;
    std::vector<Update> updates;

private slots:
    // A property missing from the map reads as 0 or false, since an invalid QVariant converts to
    // those.
    void OnUpdate(const QString& app, const QVariantMap& properties) {
        updates.push_back({app, properties.value(QStringLiteral("progress")).toDouble(),
                           properties.value(QStringLiteral("progress-visible")).toBool()});
    }

private:
    QDBusConnection bus_;
};

const QString kApp = QStringLiteral("application://example.kelzamor.KZMResize.desktop");

class LauncherProgressTest : public MainWindowTest {
protected:
    void SetUp() override {
        // Tested before the window is built. GTEST_FAIL returns from SetUp, and the test body is
        // then skipped.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_FAIL() << "run me under dbus-run-session";
        MainWindowTest::SetUp();
        ASSERT_TRUE(listener.connected);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            WritePhoto(folder.File(name), 300, 500);
            form->Memo1->Lines().Add(QString::fromStdString(folder.File(name)));
        }
    }
    BoxSeen Resize() {
        BoxSeen seen;
        ModalScript script;
        script.Then(ReadBoxAndPressOk(seen));
        Click(form->Image3);
        return seen;
    }

    TempDir folder;
    LauncherListener listener;
};

// Four photographs give five shown updates, 0/4 to 4/4, and then one that hides the progress and
// puts it back to 0.
TEST_F(LauncherProgressTest, ABatchShowsItsProgressFromNothingToWholeThenClearsIt) {
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    ASSERT_TRUE(listener.WaitForHidden());
    EXPECT_EQ(listener.updates, (std::vector<Update>{{kApp, 0, true},
                                                     {kApp, 0.25, true},
                                                     {kApp, 0.5, true},
                                                     {kApp, 0.75, true},
                                                     {kApp, 1, true},
                                                     {kApp, 0, false}}));
}

TEST_F(LauncherProgressTest, AFailureClearsTheProgressBeforeTheErrorBox) {
    // A directory takes the name of the third result, so c.jpg cannot be saved. Two photographs
    // are done by then, and progress stops at 2/4 = 0.5.
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("c_kzm.jpg")));
    std::vector<Update> seenAtTheBox;
    BoxSeen seen;
    {
        ModalScript script;
        script.Then([&](QWidget* box) {
            // The wait and the copy happen while the box is still open, so an update sent after OK
            // is pressed cannot be counted.
            listener.WaitForHidden();
            seenAtTheBox = listener.updates;
            ReadBoxAndPressOk(seen)(box);
        });
        Click(form->Image3);
    }
    EXPECT_EQ(seen.objectName, QStringLiteral("ErrorBox"));
    EXPECT_EQ(seenAtTheBox, (std::vector<Update>{{kApp, 0, true}, {kApp, 0.25, true}, {kApp, 0.5, true}, {kApp, 0, false}}));
}

TEST_F(LauncherProgressTest, WithoutASessionBusNothingIsSentAndTheBatchRuns) {
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // With no address set, the D-Bus library looks for a socket named bus in XDG_RUNTIME_DIR. The
    // temporary folder has none, so that route is closed too.
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.Path().string()));
    EXPECT_FALSE(TLauncherProgress(QStringLiteral("example.kelzamor.KZMResize")).Connected());
    const BoxSeen seen = Resize();
    // Put back before the checks, so a failing one does not leave the changed environment to later
    // tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtime);
    EXPECT_EQ(seen.text, QStringLiteral("Resizing complete"));
    EXPECT_EQ(JpegHeight(folder.File("d_kzm.jpg")), 400);
    // The listener connected before the environment changed and still hears the bus; the wait
    // gives a stray signal time to arrive.
    QTest::qWait(200);
    EXPECT_TRUE(listener.updates.empty());
}

}  // namespace
}  // namespace kzm::test

#include "LauncherProgressTest.moc"
