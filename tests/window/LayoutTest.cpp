// The main window as built from its layout: frame, controls, colours, fonts, texts, focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "window/ScreenCentre.h"

namespace kzm::test {
namespace {

// Compares the finished window with fixed tables and numbers: a ControlRow holds what one control
// must be, and the tests look the control up by object name or through the form's member. Geometry
// is relative to the parent, so a position in the window is the sum of the offsets, which the
// pixel checks on the grabbed picture rely on. Tests that send keys first wait for the window to
// be active, because focus means nothing before that. The tests on centring and on the application
// icon use no window of the fixture.
struct ControlRow {
    const char* name;
    const char* className;
    const char* parentName;
    QRect geometry;
};

// The window's controls in the order they are made and stacked, with their 96-dpi geometry.
const ControlRow kControls[] = {
    {"Panel1", "kzm::TPanel", "TForm1", {0, 0, 632, 63}},
    {"Image1", "kzm::TImage", "Panel1", {0, 0, 630, 63}},
    {"StatusBar1", "kzm::TStatusBar", "TForm1", {0, 427, 632, 19}},
    {"Panel2", "kzm::TPanel", "TForm1", {10, 64, 610, 353}},
    {"Label1", "kzm::TLabel", "Panel2", {20, 84, 147, 14}},
    {"Label2", "kzm::TLabel", "Panel2", {20, 24, 375, 19}},
    {"Label3", "kzm::TLabel", "Panel2", {20, 208, 182, 19}},
    {"Label4", "kzm::TLabel", "Panel2", {20, 304, 508, 19}},
    {"Label5", "kzm::TLabel", "Panel2", {20, 232, 554, 28}},
    {"Memo1", "kzm::TMemo", "Panel2", {20, 100, 570, 93}},
    {"Panel3", "kzm::TPanel", "Panel2", {20, 48, 570, 33}},
    {"Image2", "kzm::TImage", "Panel3", {8, 6, 71, 20}},
    {"Panel4", "kzm::TPanel", "Panel2", {20, 264, 570, 33}},
    {"Image3", "kzm::TImage", "Panel4", {8, 6, 71, 20}},
};

TEST_F(MainWindowTest, EveryControlHasItsClassParentAndGeometry) {
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        // The search goes through all levels, so Image2 is found inside Panel3 inside Panel2; the
        // parent is checked separately below.
        auto* control = form->findChild<QWidget*>(QString::fromLatin1(row.name));
        ASSERT_NE(control, nullptr);
        // The name comes from the meta-object and includes the namespace, so a class that lacks
        // Q_OBJECT would report its base class here.
        EXPECT_STREQ(control->metaObject()->className(), row.className);
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(row.parentName));
        EXPECT_EQ(control->geometry(), row.geometry);
    }
}

TEST_F(MainWindowTest, ControlsAreMadeAndStackedInLayoutOrder) {
    // Qt keeps children in the order they were added and moves them when a widget is raised or
    // lowered, so one list shows both creation and stacking. It covers direct children, which is
    // why Image1 and Image2 are absent below, and it skips unnamed widgets and Qt's own, whose
    // names begin with qt_.
    auto order = [](QWidget* parent) {
        QStringList names;
        for (QObject* child : parent->children())
            if (child->isWidgetType() && !child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
                names << child->objectName();
        return names;
    };
    EXPECT_EQ(order(form.get()), (QStringList{"Panel1", "StatusBar1", "Panel2"}));
    EXPECT_EQ(order(form->Panel2),
              (QStringList{"Label1", "Label2", "Label3", "Label4", "Label5", "Memo1", "Panel3", "Panel4"}));
}

// Each named member is the layout's control of that name, inside the window.
TEST_F(MainWindowTest, EveryMemberIsTheLayoutsControlOfItsName) {
    const std::vector<std::pair<QWidget*, const char*>> members = {
        {form->Panel1, "Panel1"}, {form->Image1, "Image1"}, {form->StatusBar1, "StatusBar1"},
        {form->Panel2, "Panel2"}, {form->Label1, "Label1"}, {form->Memo1, "Memo1"},
        {form->Label2, "Label2"}, {form->Label3, "Label3"}, {form->Label4, "Label4"},
        {form->Label5, "Label5"}, {form->Panel3, "Panel3"}, {form->Image2, "Image2"},
        {form->Panel4, "Panel4"}, {form->Image3, "Image3"},
    };
    for (const auto& [member, name] : members) {
        // Fatal, because the next line dereferences the pointer.
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->objectName(), QString::fromLatin1(name));
        // Compares pointers, so a second control with the same name could not stand in for the
        // member.
        EXPECT_EQ(form->findChild<QWidget*>(QString::fromLatin1(name)), member) << name;
    }
}

TEST_F(MainWindowTest, FrameIsAFixedSizeDialogWithTitleAndCloseBoxOnly) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kelzamor Photograph Resizer"));
    EXPECT_EQ(form->size(), QSize(632, 446));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->minimumSize(), QSize(632, 446));
    EXPECT_EQ(form->maximumSize(), QSize(632, 446));
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);

    // Where the window system maximises it or makes it full screen anyway, it goes back at once.
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowFullScreen}) {
        // Sets the state from code, past the missing buttons, then allows two seconds for the
        // window to return to normal at its old size.
        form->setWindowState(state);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->windowState() == Qt::WindowNoState; }, 2000)) << state;
        EXPECT_EQ(form->size(), QSize(632, 446));
    }
}

TEST_F(MainWindowTest, FirstShowingCentresTheWindowOnThePrimaryScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Uses the frame, title bar included, and not the client area. The expected value comes from
    // ScreenCentredPosition, whose arithmetic has its own test below.
    EXPECT_EQ(form->frameGeometry().topLeft(), ScreenCentredPosition(screen, form->frameGeometry().size()));
}

// Half the free space is added to the screen's origin: (1280 - 640) / 2 = 320 across and (1024 -
// 480) / 2 = 272 down. With a frame of 641 by 481 the differences are 639 and 543, halved to 319
// and 271. On a screen 600 wide the difference is -40, and the left edge is held at 0 instead of
// -20. A screen starting at 1920 gives 1920 + 320 = 2240.
TEST(ScreenCentre, HalvesTheDifferenceTruncatingAndKeepsTheWindowOnScreen) {
    struct Case {
        QRect screen;
        QSize frame;
        QPoint expected;
    };
    const Case cases[] = {
        {{0, 0, 1280, 1024}, {640, 480}, {320, 272}},
        {{0, 0, 1280, 1024}, {641, 481}, {319, 271}},   // odd differences truncate
        {{0, 0, 600, 1024}, {640, 480}, {0, 272}},      // narrower than the window: left edge at 0
        {{0, 0, 1280, 400}, {640, 480}, {320, 0}},      // lower than the window: top edge at 0
        {{0, 0, 500, 300}, {640, 480}, {0, 0}},
        {{1920, 0, 1280, 1024}, {640, 480}, {2240, 272}},  // a primary screen that is not at the origin
    };
    for (const Case& c : cases) EXPECT_EQ(ScreenCentredPosition(c.screen, c.frame), c.expected);
}

// Reads one pixel of what the window shows.
QColor Shown(const QImage& picture, int x, int y) { return picture.pixelColor(x, y); }

TEST_F(MainWindowTest, ColoursOfTheWindowPanelsAndMargins) {
    // Draws the window with its children into a picture, so these checks see what is painted,
    // while the Color() checks further down see the stored properties.
    const QImage shown = form->grab().toImage();
    const QColor black(0, 0, 0), white(255, 255, 255), greyBlue(235, 235, 239);
    EXPECT_EQ(Shown(shown, 5, 200), black);     // 10-pixel margin left of the content panel
    // Panel2 ends at 10 + 610 = 620, so the margin is x 620 to 631.
    EXPECT_EQ(Shown(shown, 625, 200), black);   // 12-pixel margin to its right
    // Panel1 covers y 0 to 62 and Panel2 starts at 64, which leaves row 63 to the form.
    EXPECT_EQ(Shown(shown, 300, 63), black);    // 1 pixel under the banner band
    // Panel2 ends at 64 + 353 = 417 and the status bar starts at 427.
    EXPECT_EQ(Shown(shown, 300, 421), black);   // 10 pixels above the status bar
    EXPECT_EQ(Shown(shown, 631, 30), black);    // the panel's black beside the 630-pixel banner
    // Right of the panel's children, which end at 10 + 20 + 570 = 600, and still left of 620.
    EXPECT_EQ(Shown(shown, 600, 70), white);    // content panel
    // Panel3 starts at y 64 + 48 = 112 and is 33 high, so 120 is inside it; x 500 is well to the
    // right of the picture.
    EXPECT_EQ(Shown(shown, 500, 120), greyBlue);  // Panel3 around the Find picture
    EXPECT_EQ(Shown(shown, 500, 336), greyBlue);  // Panel4 around the Resize picture
    // Memo1 covers y 164 to 256 in the window.
    EXPECT_EQ(Shown(shown, 300, 200), white);   // the photograph list's background
    EXPECT_EQ(Shown(shown, 600, 440), QApplication::palette().color(QPalette::Button));  // status bar

    EXPECT_EQ(form->Color(), black);
    EXPECT_EQ(form->Panel1->Color(), black);
    EXPECT_EQ(form->Panel2->Color(), white);
    EXPECT_EQ(form->Panel3->Color(), greyBlue);
    EXPECT_EQ(form->Panel4->Color(), greyBlue);
    EXPECT_EQ(form->Memo1->Color(), white);
}

TEST_F(MainWindowTest, LabelsShowTheirParentsWhiteBehindTheirText) {
    for (TLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5}) {
        const QImage shown = label->grab().toImage();
        // The top right corner stands for the background, as a place the text is not expected to
        // reach.
        EXPECT_EQ(shown.pixelColor(label->width() - 1, 0), QColor(Qt::white)) << label->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, FontsAreArialAtElevenAndSixteenPixels) {
    struct FontRow {
        QWidget* control;
        int pixels;
        bool bold;
    };
    const FontRow rows[] = {
        {form.get(), 11, false},  {form->Label1, 11, true}, {form->Label2, 16, true}, {form->Label3, 16, true},
        {form->Label4, 16, true}, {form->Label5, 11, false}, {form->Memo1, 11, false},
    };
    for (const FontRow& row : rows) {
        SCOPED_TRACE(row.control->objectName().toStdString());
        // family() returns the family asked for, not the one the system substitutes, so this holds
        // on a machine without Arial too.
        EXPECT_EQ(row.control->font().family(), QStringLiteral("Arial"));
        EXPECT_EQ(row.control->font().pixelSize(), row.pixels);
        EXPECT_EQ(row.control->font().bold(), row.bold);
    }
    // Label1 is black; the other texts keep the system's window-text colour.
    EXPECT_EQ(form->Label1->FontColor(), QColor(Qt::black));
    // Compared with the application's palette rather than a fixed colour, since it depends on the
    // system's theme.
    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    for (TLabel* label : {form->Label2, form->Label3, form->Label4, form->Label5})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), windowText) << label->objectName().toStdString();
    // The status bar uses the system's font, not the window's.
    EXPECT_EQ(form->StatusBar1->font().family(), QApplication::font().family());
    EXPECT_NE(form->StatusBar1->font().family(), QStringLiteral("Arial"));
}

TEST_F(MainWindowTest, TextsOfTheInstructionsAndEveryTextFitsItsLabel) {
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Photographs to be resized"));
    EXPECT_EQ(form->Label2->text(), QStringLiteral("Step 1. Click on 'Find' to locate your photographs"));
    EXPECT_EQ(form->Label3->text(), QStringLiteral("Step 2. Click on 'Resize'"));
    EXPECT_EQ(form->Label4->text(), QStringLiteral("Step 3. Visit photos.kelzamor.example, log in and add your photo's"));
    const QStringList lines = form->Label5->text().split(QLatin1Char('\n'));
    // Fatal, because both lines are indexed next.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Your resized images will be stored in the same location as your original "
                                       "photographs and will have a new filename "));
    EXPECT_EQ(lines[1], QStringLiteral("x_kzm.jpg where 'x' is the original filename of your photograph."));

    for (TLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5}) {
        const QFontMetrics metrics(label->font());
        int widest = 0;
        const QStringList textLines = label->text().split(QLatin1Char('\n'));
        // Trimmed, because the first line of Label5 ends in a space that need not fit.
        for (const QString& line : textLines) widest = std::max(widest, metrics.horizontalAdvance(line.trimmed()));
        EXPECT_LE(widest, label->width()) << label->objectName().toStdString();
        // For Label5 this means two lines in 28 pixels, so a line of its font may be at most 14
        // high.
        EXPECT_LE(int(textLines.size()) * metrics.height(), label->height()) << label->objectName().toStdString();
        // Without wrapping, the newline in the text is the one place where a line breaks, which
        // the count above depends on.
        EXPECT_FALSE(label->wordWrap());
    }
}

TEST_F(MainWindowTest, ListAndStatusLineStartEmpty) {
    EXPECT_EQ(form->Memo1->Lines().Count(), 0);
    // A null and an empty QString compare equal, so either passes.
    EXPECT_EQ(form->StatusBar1->SimpleText(), QString());
    EXPECT_FALSE(form->StatusBar1->isSizeGripEnabled());
    EXPECT_TRUE(form->StatusBar1->SimplePanel());
}

TEST_F(MainWindowTest, PhotographListIsReadOnlyUnwrappedWithAVerticalScrollBarOnly) {
    TMemo* memo = form->Memo1;
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
    // 312 characters, far too wide for a box of 570 pixels: with wrapping on, it would take
    // several rows.
    const QString longLine = QStringLiteral("/photos/") + QString(300, QLatin1Char('x')) + QStringLiteral(".jpg");
    memo->Lines().Add(longLine);
    memo->Lines().Add(QStringLiteral("/photos/short.jpg"));
    // Lets the pending layout and scroll bar updates happen before they are examined.
    QApplication::processEvents();
    EXPECT_EQ(memo->Lines().Count(), 2);
    EXPECT_EQ(memo->Lines()[0], longLine);
    EXPECT_EQ(memo->document()->firstBlock().layout()->lineCount(), 1);  // not wrapped
    // Two short rows fit in the box, so the bar is visible here without being needed.
    EXPECT_TRUE(memo->verticalScrollBar()->isVisible());
    EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());

    // Clicked into, it takes the focus but no typing changes it.
    Click(memo);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    // Tries a letter key, both deleting keys and Return, since each would change an editable text
    // in its own way.
    QTest::keyClicks(memo, QStringLiteral("typed"));
    QTest::keyClick(memo, Qt::Key_Backspace);
    QTest::keyClick(memo, Qt::Key_Delete);
    QTest::keyClick(memo, Qt::Key_Return);
    EXPECT_EQ(memo->Lines().Count(), 2);
    EXPECT_EQ(memo->Lines()[1], QStringLiteral("/photos/short.jpg"));
    // The caret moves along a long line and the box follows it sideways, with no scroll bar.
    QTest::keyClick(memo, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home has put the caret on the long first line, so End takes it to the far right and
    // forces the view to scroll.
    QTest::keyClick(memo, Qt::Key_End);
    // A hidden scroll bar still holds the scroll position, so its value shows how far the view has
    // moved.
    EXPECT_GT(memo->horizontalScrollBar()->value(), 0);
    EXPECT_FALSE(memo->horizontalScrollBar()->isVisible());
    // Its text can be selected and copied.
    EXPECT_TRUE(memo->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(memo->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

TEST_F(MainWindowTest, NoControlTakesTheFocusAndTabMovesItNowhere) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // Sent to the window's handle, as no widget has the focus to receive it.
    QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    QTest::keyClick(form->windowHandle(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    // Memo1 is left out because a click may focus it, and so are the inner widgets that Qt names
    // with the qt_ prefix.
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (control != form->Memo1 && !control->objectName().startsWith(QLatin1String("qt_"))) {
            EXPECT_EQ(control->focusPolicy(), Qt::NoFocus) << control->objectName().toStdString();
        }
    }
    // focusPolicy() is a set of flags; this tests the Tab bit alone, because the click bit must
    // stay set for the step below.
    EXPECT_FALSE(form->Memo1->focusPolicy() & Qt::TabFocus);

    // Once the list has the focus, Tab keeps it there.
    Click(form->Memo1);
    QTest::keyClick(form->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form->Memo1);
}

TEST_F(MainWindowTest, NoKeyStartsACommand) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ModalScript noWindowMayOpen;  // any dialog or box that opens fails the test
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_F, Qt::Key_R, Qt::Key_F1, Qt::Key_Escape})
        QTest::keyClick(form->windowHandle(), Qt::Key(key));
    // Alt with the first letters of Find and Resize, the combination a mnemonic in a caption would
    // react to.
    for (int key : {Qt::Key_F, Qt::Key_R}) QTest::keyClick(form->windowHandle(), Qt::Key(key), Qt::AltModifier);
    // A window opened through a queued event would appear during this wait, while the script is
    // still watching.
    QTest::qWait(100);
    EXPECT_EQ(noWindowMayOpen.Answered(), 0);
    EXPECT_EQ(form->Memo1->Lines().Count(), 0);
}

TEST_F(MainWindowTest, ThePicturesTakeTheirPicturesSize) {
    EXPECT_TRUE(form->Image2->AutoSize());
    EXPECT_TRUE(form->Image3->AutoSize());
    // Fatal, because the size is read through this pointer on the next line.
    ASSERT_NE(form->Image2->Picture(), nullptr);
    EXPECT_EQ(form->Image2->size(), QSize(form->Image2->Picture()->Width(), form->Image2->Picture()->Height()));
    EXPECT_EQ(form->Image1->cursor().shape(), Qt::ArrowCursor);
}

// Reads what was set on the application object, not on the form, so it uses TEST and not the
// window fixture.
TEST(ApplicationIcon, IsTheMarkAtSixteenPixelsAndLarger) {
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(128, 128)));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("example.kelzamor.KZMResize"));
}

}  // namespace
}  // namespace kzm::test
