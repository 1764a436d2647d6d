// The information and error boxes and the exception display's text rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "window/MessageBoxes.h"
#include "window/ScreenCentre.h"

namespace kzm::test {
namespace {

// The last character alone decides. '!', ')', the space and '-' (0x21, 0x29, 0x20, 0x2D) all lie
// below '.' (0x2E) and add nothing, while 'g' and '3' lie above it and do. An empty message has no
// last character and stays empty.
TEST(ExceptionBoxText, AddsAPeriodOnlyAfterACharacterAboveThePeriod) {
    struct Case {
        const char* message;
        const char* shown;
    };
    const Case cases[] = {
        {"Cannot create file /p/x_kzm.jpg", "Cannot create file /p/x_kzm.jpg."},
        {"ends in a period.", "ends in a period."},
        {"ends in a bang!", "ends in a bang!"},
        {"ends in a bracket)", "ends in a bracket)"},
        {"ends in a space ", "ends in a space "},
        {"ends in a hyphen-", "ends in a hyphen-"},  // '-' is below '.'
        {"ends in a slash/", "ends in a slash/."},   // '/' is above '.'
        {"JPEG error #53", "JPEG error #53."},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ExceptionBoxText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown)) << c.message;
    // The last letter is U+00E9, 233 against the period's 46, so it gains a period as a plain
    // letter does. Compared as a signed byte it would be negative and gain none.
    EXPECT_EQ(ExceptionBoxText(QStringLiteral("caf\u00e9")), QStringLiteral("caf\u00e9."));
}

// Shows a box from inside the event loop and hands it to inspect while it is open.
void WithOpenBox(const std::function<void()>& show, const std::function<void(QWidget*)>& inspect) {
    // The script has to be in place before show(), which returns only once the box has closed. The
    // work of closing it therefore falls to inspect.
    ModalScript script;
    script.Then(inspect);
    show();
}

TEST(InformationBox, HasTheTitleNoIconOneDefaultOkButtonAndSitsCentred) {
    BoxSeen seen;
    QRect frame;
    bool modal = false;
    WithOpenBox([] { ShowInformationBox(QStringLiteral("Resizing complete")); },
                [&](QWidget* box) {
                    // Frame and modality are read first, because pressing OK ends the box and the
                    // widget cannot be relied on afterwards.
                    frame = box->frameGeometry();
                    modal = box->isModal();
                    ReadBoxAndPressOk(seen)(box);
                });
    // The fields are object name, caption, text, whether an icon shows, the number of buttons and
    // the default button's text.
    EXPECT_EQ(seen, (BoxSeen{"InformationBox", "Kelzamor Photograph Resizer", "Resizing complete", false, 1, "OK"}));
    EXPECT_TRUE(modal);
    // The box is centred by its frame, window decorations included, on the whole screen and not
    // just the area that panels leave free.
    EXPECT_EQ(frame.topLeft(), ScreenCentredPosition(QGuiApplication::primaryScreen()->geometry(), frame.size()));
}

// A box has a fixed size: its hints offer no maximise, and a maximise asked for anyway is undone.
TEST(InformationBox, HasAFixedSizeAndStaysSo) {
    Qt::WindowFlags flags;
    QSize minimum, maximum, size, afterMaximise;
    Qt::WindowStates state;
    WithOpenBox([] { ShowInformationBox(QStringLiteral("Resizing complete")); },
                [&](QWidget* box) {
                    flags = box->windowFlags();
                    // These are the limits handed to the window system. Both equal to the box's
                    // size is what makes that size fixed.
                    minimum = box->windowHandle()->minimumSize();
                    maximum = box->windowHandle()->maximumSize();
                    size = box->size();
                    // Setting the state from code needs no maximise button, so this reaches the
                    // case the window flags cannot prevent. The box gets up to two seconds to
                    // return to normal; if it does not, the state read next fails the check below.
                    box->setWindowState(Qt::WindowMaximized);
                    (void)QTest::qWaitFor([&] { return box->windowState() == Qt::WindowNoState; }, 2000);
                    state = box->windowState();
                    afterMaximise = box->size();
                    box->close();
                });
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(minimum, size);
    EXPECT_EQ(maximum, size);
    EXPECT_EQ(state, Qt::WindowNoState);
    EXPECT_EQ(afterMaximise, size);
}

TEST(InformationBox, EnterAndEscapeCloseIt) {
    // Return and the keypad's Enter are separate keys in Qt, so both are tried, and Space is
    // expected to press the button too.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Space}) {
        bool closed = false;
        WithOpenBox([&] {
                        ShowInformationBox(QStringLiteral("Find was cancelled"));
                        // Reached only when the call returns, so the flag proves that the key
                        // itself ended the box; the inspecting function does not close it.
                        closed = true;
                    },
                    [key](QWidget* box) {
                        // The key goes to the native window, not to the button, so the box's own
                        // keyboard focus and default button decide what it does.
                        QTest::keyClick(box->windowHandle(), key);
                    });
        EXPECT_TRUE(closed) << key;
    }
}

TEST(InformationBox, WrapsTextWiderThanHalfTheScreen) {
    const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
    // Two kinds of long text: 999 characters with a space after every fourth letter, and a path of
    // 426 characters without a single space, which can only be broken inside the path.
    const QString words = QString(QStringLiteral("word ")).repeated(200).trimmed();
    const QString path = QStringLiteral("/") + QString(QStringLiteral("folder/")).repeated(60) + QStringLiteral("x.jpg");
    for (const QString& text : {words, path}) {
        QStringList lines;
        int widest = 0;
        WithOpenBox([&] { ShowInformationBox(text); },
                    [&](QWidget* box) {
                        auto* label = box->findChild<QLabel*>(QStringLiteral("Text"));
                        lines = label->text().split(QLatin1Char('\n'));
                        // Trimmed, so that a space left hanging at a line break does not count
                        // towards the width.
                        for (const QString& line : lines) widest = std::max(widest, label->fontMetrics().horizontalAdvance(line.trimmed()));
                        box->close();
                    });
        EXPECT_GT(lines.size(), 1);
        EXPECT_LE(widest, half);
        // Spaces are taken out of both sides, since a break may swallow one. All other characters
        // must survive in their order, which also shows that a broken path gains no hyphen.
        EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')), QString(text).remove(QLatin1Char(' ')));
    }
    // Short texts stay on one line.
    EXPECT_EQ(WrapText(QStringLiteral("Resizing complete"), QApplication::font(), half), QStringLiteral("Resizing complete"));
}

// A window manager draws the caption in a bold title font beside its own icon and buttons; a box
// no wider than its short text cuts the caption short ("K... er").
TEST(InformationBox, IsWideEnoughForItsCaption) {
    QFont title = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    title.setBold(true);
    const QFontMetrics metrics(title);
    // Each button is allowed a square as high as the title font's line. "OK", the shortest text
    // below, is the case where the text alone would leave the box too narrow.
    const int captionAndThreeButtons =
        metrics.horizontalAdvance(QStringLiteral("Kelzamor Photograph Resizer")) + 3 * metrics.height();
    for (const char* text : {"OK", "Resizing complete", "Find was cancelled"}) {
        int width = 0;
        WithOpenBox([&] { ShowInformationBox(QString::fromLatin1(text)); },
                    [&](QWidget* box) {
                        width = box->width();
                        box->close();
                    });
        EXPECT_GE(width, captionAndThreeButtons) << text;
    }
}

// A native window for a control would be drawn apart from the window: on Wayland a dropped
// photograph's line was not shown until the window was clicked.
TEST_F(MainWindowTest, AfterABoxNoControlOfTheWindowIsANativeWindow) {
    // Both boxes are opened and closed before the controls are examined, because the test is about
    // what showing them leaves behind in the form.
    WithOpenBox([] { ShowErrorBox(QStringLiteral("Cannot create file /x.")); }, [](QWidget* box) { box->close(); });
    WithOpenBox([] { ShowInformationBox(QStringLiteral("Resizing complete")); }, [](QWidget* box) { box->close(); });
    for (const QWidget* control : form->findChildren<QWidget*>()) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_FALSE(control->testAttribute(Qt::WA_NativeWindow));
        // internalWinId() only reports an id that exists already. winId() would create the native
        // window this test says must not be there.
        EXPECT_EQ(control->internalWinId(), WId{});
    }
}

TEST(ErrorBox, HasTheStopIconAndOneOkButton) {
    BoxSeen seen;
    // The message ends in a period already, so the expected text is the same with or without the
    // period rule of ExceptionBoxText.
    WithOpenBox([] { ShowErrorBox(QStringLiteral("Cannot create file /x.")); }, ReadBoxAndPressOk(seen));
    EXPECT_EQ(seen, (BoxSeen{"ErrorBox", "Kelzamor Photograph Resizer", "Cannot create file /x.", true, 1, "OK"}));
}

}  // namespace
}  // namespace kzm::test
