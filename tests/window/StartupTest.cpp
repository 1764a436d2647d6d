// The program's start-up and end, run once in a process of its own as the program runs it:
// application object first, then Initialize, Title, CreateForm and Run until the window closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QtGlobal>

#include "WindowTestSupport.h"
#include "window/Application.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/MessageBoxes.h"
#include "window/Program.h"
#include "window/ScreenCentre.h"
#include "window/StatusBar.h"

namespace kzm::test {
namespace {

// What the start-up looked like from inside.
struct Observed {
    bool initialized = false;
    bool formSeenBuilding = false;
    QString titleWhileBuilding;
    bool formNullWhileBuilding = true;
    bool shown = false;
    bool isMainForm = false;
    QPoint position;
    QSize frameSize;
    QWidget* focus = reinterpret_cast<QWidget*>(1);
    int listLines = -1;
    QString status = QStringLiteral("unset");
    bool loopEndedBySafetyNet = false;
    QWidget* boxOwner = nullptr;
    QWidget* activeBeforeTheBox = nullptr;
};
Observed observed;

// Notes the application title when the first event reaches the main window while it is being
// built, which is when its controls are added to it.
class BuildWatcher : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent*) override {
        if (!observed.formSeenBuilding && watched->inherits("kzm::TForm1")) {
            observed.formSeenBuilding = true;
            observed.titleWhileBuilding = Application->Title();
            observed.formNullWhileBuilding = Form1 == nullptr;
        }
        return false;
    }
};

TEST(Startup, SetsTheTitleBuildsTheWindowShowsItCentredAndEndsWithStatusZeroWhenItCloses) {
    BuildWatcher watcher;
    InitProc = [&] {
        observed.initialized = true;
        qApp->installEventFilter(&watcher);
    };
    QTimer::singleShot(0, [] {
        observed.shown = Form1 && Form1->isVisible();
        observed.isMainForm = Form1 && Application->MainForm() == Form1;
        if (!Form1) return;
        observed.position = Form1->frameGeometry().topLeft();
        observed.frameSize = Form1->frameGeometry().size();
        observed.focus = QApplication::focusWidget();
        observed.listLines = Form1->Memo1->Lines().Count();
        observed.status = Form1->StatusBar1->SimpleText();
        // A box shown while another window is active still belongs to the main window.
        QWidget other;
        other.show();
        other.activateWindow();
        (void)QTest::qWaitForWindowActive(&other);  // the check below tells whether it became active
        observed.activeBeforeTheBox = QApplication::activeWindow();
        {
            ModalScript script;
            script.Then([](QWidget* box) {
                observed.boxOwner = box->parentWidget();
                box->close();
            });
            ShowInformationBox(QStringLiteral("Find was cancelled"));
        }
        // Closing with photographs listed ends the program at once, without a question.
        Form1->Memo1->Lines().Add(QStringLiteral("/photos/beach.jpg"));
        Form1->close();
    });
    // A safety net: if the window never closed, end the loop so that the test reports it.
    QTimer::singleShot(20000, [] {
        observed.loopEndedBySafetyNet = true;
        QCoreApplication::exit(3);
    });

    const int status = RunProgram();

    qApp->removeEventFilter(&watcher);
    InitProc = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(observed.loopEndedBySafetyNet) << "closing the main window did not end the event loop";
    EXPECT_TRUE(observed.initialized);
    EXPECT_TRUE(observed.formSeenBuilding);
    EXPECT_EQ(observed.titleWhileBuilding, QStringLiteral("Kelzamor Photograph Resizer"));
    EXPECT_EQ(Application->Title(), QStringLiteral("Kelzamor Photograph Resizer"));
    EXPECT_TRUE(observed.shown);
    EXPECT_TRUE(observed.isMainForm);
    EXPECT_EQ(observed.position, ScreenCentredPosition(QGuiApplication::primaryScreen()->geometry(), observed.frameSize));
    EXPECT_EQ(observed.focus, nullptr);
    EXPECT_EQ(observed.listLines, 0);
    EXPECT_EQ(observed.status, QString());
    EXPECT_EQ(observed.boxOwner, Form1);
    EXPECT_NE(observed.activeBeforeTheBox, Form1);
    ASSERT_NE(Form1, nullptr);
    EXPECT_FALSE(Form1->isVisible());
}

}  // namespace
}  // namespace kzm::test

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    kzm::TApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
