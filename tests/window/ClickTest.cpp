// The picture-buttons' click rules and the dispatch that shows an exception leaving a handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <stdexcept>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "platform/Exceptions.h"

namespace kzm::test {
namespace {

// Replaces the handlers of both pictures with a recorder, so a click here runs neither Find nor
// Resize and leaves only its sender behind. Each test drives the mouse through the support
// helpers, then reads from the recorded senders how often a handler ran and for which picture.
class ClickTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        for (TImage* picture : {form->Image2, form->Image3})
            picture->OnClick = [this](QObject* sender) { senders.push_back(sender); };
    }
    // In click order and not cleared within a test, so a second click is looked for at index 1.
    std::vector<QObject*> senders;
};

TEST_F(ClickTest, PressAndReleaseOverThePictureRunsItsHandlerOnceWithThePictureAsSender) {
    Click(form->Image2);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], form->Image2);
    Click(form->Image3);
    ASSERT_EQ(senders.size(), 2u);
    EXPECT_EQ(senders[1], form->Image3);
}

TEST_F(ClickTest, TheHandlerRunsAtTheReleaseNotThePress) {
    PressLeft(form->Image2, {10, 10});
    EXPECT_TRUE(senders.empty());
    // Two pixels right and one down from the press, still over the picture: a small movement of
    // the hand does not cancel the click.
    ReleaseLeft(form->Image2, {12, 11});
    EXPECT_EQ(senders.size(), 1u);
}

TEST_F(ClickTest, AReleaseOutsideThePictureRunsNothing) {
    PressLeft(form->Image2, {10, 10});
    // The point counts from the corner of Image2, where the press was made, not from the widget
    // under the pointer.
    ReleaseLeft(form->Image2, {200, 10});  // over the panel beside it
    PressLeft(form->Image3, {10, 10});
    ReleaseLeft(form->Image3, {10, -100});  // over another control
    EXPECT_TRUE(senders.empty());
    // A press elsewhere released over the picture is no click either.
    PressLeft(form->Panel4, {200, 10});
    ReleaseLeft(form->Image3, {10, 10});
    EXPECT_TRUE(senders.empty());
}

TEST_F(ClickTest, ADoubleClickRunsTheHandlerOnce) {
    // Qt delivers a double click as press, release, double-click and release, so a handler run at
    // both releases would be counted twice.
    DoubleClick(form->Image3);
    EXPECT_EQ(senders.size(), 1u);
}

TEST_F(ClickTest, OtherButtonsDoNothing) {
    Click(form->Image2, Qt::RightButton);
    Click(form->Image2, Qt::MiddleButton);
    EXPECT_TRUE(senders.empty());
}

TEST_F(ClickTest, BannerAndPanelsAreNoButtons) {
    // Holds no steps; it is here to count any box or dialog that opens.
    ModalScript nothingOpens;
    Click(form->Image1);
    Click(form->Panel3);
    Click(form->Label2);
    // Lets the event loop run, so that something opened with a delay is still met before the count
    // is read.
    QTest::qWait(50);
    EXPECT_TRUE(senders.empty());
    EXPECT_EQ(nothingOpens.Answered(), 0);
}

// The exception display: caught where the click is dispatched, shown in the error box, and the
// program goes on.
TEST_F(ClickTest, AnExceptionLeavingAHandlerIsShownInTheErrorBoxAndTheWindowGoesOn) {
    // Only Image2 loses its recorder; Image3 keeps it for the click at the end.
    form->Image2->OnClick = [](QObject*) { throw EFCreateError("/photos/beach_kzm.jpg"); };
    BoxSeen seen;
    {
        ModalScript script;
        // Queued before the click, because the box opens while the click is still being
        // dispatched.
        script.Then(ReadBoxAndPressOk(seen));
        Click(form->Image2);
    }
    EXPECT_EQ(seen.objectName, QStringLiteral("ErrorBox"));
    EXPECT_EQ(seen.title, QStringLiteral("Kelzamor Photograph Resizer"));
    // The exception was given the bare path; the words before it and the period after it are added
    // on the way to the box.
    EXPECT_EQ(seen.text, QStringLiteral("Cannot create file /photos/beach_kzm.jpg."));
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.defaultButton, QStringLiteral("OK"));

    Click(form->Image3);  // the window still takes clicks
    EXPECT_EQ(senders.size(), 1u);
}

// A period is added after a letter, as in "x_kzm.jpg", but not after a period, an exclamation
// mark, a bracket or a space. A thrown int carries no message, so a fixed sentence stands in.
TEST_F(ClickTest, TheErrorBoxShowsAnyExceptionsMessageByThePeriodRule) {
    struct Case {
        std::function<void()> raise;
        QString shown;
    };
    const Case cases[] = {
        {[] { throw Exception("Cannot create file /a b/x_kzm.jpg"); }, "Cannot create file /a b/x_kzm.jpg."},
        {[] { throw EJPEG(42); }, "JPEG error #42."},
        {[] { throw Exception("Out of memory."); }, "Out of memory."},
        {[] { throw Exception("Stop!"); }, "Stop!"},
        {[] { throw Exception("(in brackets)"); }, "(in brackets)"},
        {[] { throw Exception("trailing space "); }, "trailing space "},
        {[] { throw std::runtime_error("not one of ours"); }, "not one of ours."},
        {[] { throw 7; }, "An unexpected error occurred."},
    };
    for (const Case& c : cases) {
        form->Image2->OnClick = [&c](QObject*) { c.raise(); };
        // New for each case, so the text of the previous box cannot satisfy this one.
        BoxSeen seen;
        {
            ModalScript script;
            script.Then(ReadBoxAndPressOk(seen));
            Click(form->Image2);
        }
        EXPECT_EQ(seen.text, c.shown);
    }
}

}  // namespace
}  // namespace kzm::test
