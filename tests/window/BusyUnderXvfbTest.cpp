// The window during a Resize batch on a real X server (Xvfb, started by UnderXvfb.sh): input made
// by the server as a mouse and a keyboard make it, and a window manager's requests, sent by
// another client in the middle of a 100-photograph batch.
#include <X11/extensions/XI2.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "XClient.h"
#include "support/TestSupport.h"
#include "window/Application.h"
#include "window/ProgramIdentity.h"

namespace kzm::test {
namespace {

// Notes the mouse and keyboard events the program takes from the X server while the form is busy.
class PressesWhileBusy : public QAbstractNativeEventFilter {
public:
    explicit PressesWhileBusy(const TForm1& form) : form_(form) { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~PressesWhileBusy() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    int buttons = 0, keys = 0;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || !form_.Busy()) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & ~0x80;
        // Through the X Input extension (generic events) where the program asked for it, else as
        // core events.
        const int extended = kind == XCB_GE_GENERIC ? reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type : -1;
        if (kind == XCB_KEY_PRESS || extended == XI_KeyPress) ++keys;
        if (kind == XCB_BUTTON_PRESS || extended == XI_ButtonPress) ++buttons;
        return false;
    }

private:
    const TForm1& form_;
};

class BusyUnderXvfbTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

TEST_F(BusyUnderXvfbTest, AClickOnFindAKeyAndTheCloseBoxDoNothingWhileTheWindowAnswersTheDesktop) {
    TXClient user;
    ASSERT_TRUE(user.Connected());
    if (!user.HasXTest()) GTEST_SKIP() << "the X server has no XTEST extension";
    TempDir folder;
    for (int i = 0; i < 100; ++i) {
        const std::string photo = folder.File("p" + std::to_string(i) + ".jpg");
        WritePhoto(photo, 900, 1200);
        form->Memo1->Lines().Add(QString::fromStdString(photo));
    }
    PressesWhileBusy seen(*form);
    const unsigned long window = form->winId();
    bool sentWhileBusy = false, answeredWhileBusy = false;
    QTimer watchPing;
    QObject::connect(&watchPing, &QTimer::timeout, [&] { answeredWhileBusy = answeredWhileBusy || (form->Busy() && user.PingAnswered()); });
    int statusChanges = 0;
    QObject::connect(form->StatusBar1, &QStatusBar::messageChanged, [&](const QString&) {
        if (++statusChanges != 1) return;
        // Once the first photograph is done: at the batch's next turn of the event loop.
        QTimer::singleShot(0, form.get(), [&] {
            sentWhileBusy = form->Busy();
            const QPoint find = form->Image2->mapToGlobal(form->Image2->rect().center());
            user.ClickAt(find.x(), find.y());
            user.PressKey(XK_Return);  // would close the closing box at once, were it kept for it
            user.PressKey(XK_Escape);
            user.RequestClose(window);
            user.Ping(window);
            watchPing.start(5);
        });
    });

    BoxSeen closing;
    {
        ModalScript script;  // a file dialog opened by the click would be met here instead of the box
        script.Then(ReadBoxAndPressOk(closing));
        Click(form->Image3);
    }
    watchPing.stop();
    EXPECT_TRUE(sentWhileBusy) << "the batch was over before anything was sent";
    EXPECT_EQ(closing.objectName, QStringLiteral("InformationBox"));
    EXPECT_EQ(closing.text, QStringLiteral("Resizing complete"));
    EXPECT_TRUE(answeredWhileBusy) << "the window manager's ping was not answered during the batch";
    // The server did hand the click and the keys over during the batch; they went no further.
    EXPECT_GE(seen.buttons, 1);
    EXPECT_GE(seen.keys, 2);
    EXPECT_TRUE(form->isVisible()) << "the close box closed the window";
    EXPECT_EQ(form->Memo1->Lines().Count(), 100);
    EXPECT_EQ(JpegHeight(folder.File("p99_kzm.jpg")), 400);
}

}  // namespace
}  // namespace kzm::test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kzm::TApplication application(argc, argv);
    application.SetTitle(QString::fromLatin1(kzm::kProgramTitle));
    return RUN_ALL_TESTS();
}
