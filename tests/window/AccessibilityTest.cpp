// What a screen reader finds on the window, through the toolkit's accessibility interface (which
// the desktop's AT-SPI bridge serves): the picture-buttons as buttons named Find and Resize that
// it can press, though no key reaches them, and the list named after its caption.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QTest>
#include <QTimer>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "support/TestSupport.h"
#include "window/MessageBoxes.h"

namespace kzm::test {
namespace {

QAccessibleInterface* Accessible(QWidget* widget) {
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(interface, nullptr);
    return interface;
}

// Presses through the accessibility interface and waits until the script has answered every
// window the command opened.
void Press(QWidget* picture, ModalScript& script) {
    QAccessibleInterface* interface = Accessible(picture);
    ASSERT_NE(interface->actionInterface(), nullptr);
    interface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return script.Done(); }, 15000));
}

TEST_F(MainWindowTest, ThePictureButtonsAreButtonsNamedFindAndResizeThatNoKeyPresses) {
    for (const auto& [picture, name] : {std::pair{form->Image2, "Find"}, std::pair{form->Image3, "Resize"}}) {
        SCOPED_TRACE(name);
        QAccessibleInterface* button = Accessible(picture);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), QString::fromLatin1(name));
        EXPECT_FALSE(button->state().focusable);
        QAccessibleActionInterface* actions = button->actionInterface();
        ASSERT_NE(actions, nullptr);
        EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        EXPECT_TRUE(actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()).isEmpty());
    }
    // The banner is a picture and nothing more.
    QAccessibleInterface* banner = Accessible(form->Image1);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->role(), QAccessible::Graphic);
    EXPECT_TRUE(!banner->actionInterface() || banner->actionInterface()->actionNames().isEmpty());
    // Still no key starts a command: the pictures take no focus.
    EXPECT_EQ(form->Image2->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(form->Image3->focusPolicy(), Qt::NoFocus);
}

TEST_F(MainWindowTest, ThePhotographListIsNamedAfterItsCaption) {
    QAccessibleInterface* list = Accessible(form->Memo1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Photographs to be resized"));
    EXPECT_EQ(list->text(QAccessible::Name), form->Label1->text());
    bool labelled = false;
    for (const auto& [other, relation] : list->relations(QAccessible::Label))
        labelled = labelled || other->object() == form->Label1;
    EXPECT_TRUE(labelled) << "the caption is not the list's label";
}

TEST_F(MainWindowTest, PressingThePictureButtonsRunsTheirCommandsAsAClickDoes) {
    BoxSeen cancelled, empty;
    {
        ModalScript script;
        script.Then(CancelFileDialog).Then(ReadBoxAndPressOk(cancelled));
        Press(form->Image2, script);
    }
    EXPECT_EQ(cancelled.text, QStringLiteral("Find was cancelled"));
    {
        ModalScript script;
        script.Then(ReadBoxAndPressOk(empty));
        Press(form->Image3, script);
    }
    EXPECT_EQ(empty.text, QStringLiteral("No photographs selected for processing."));
}

TEST_F(MainWindowTest, WhileBusyTheWindowTakesNoClickAndNoPress) {
    form->SetBusy(true);
    {
        ModalScript nothingOpens;  // any window that opens fails the test
        Click(form->Image3);
        Click(form->Image2);
        Accessible(form->Image3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTest::qWait(200);
    }
    form->SetBusy(false);
    BoxSeen empty;
    {
        ModalScript script;
        script.Then(ReadBoxAndPressOk(empty));
        Click(form->Image3);
    }
    EXPECT_EQ(empty.text, QStringLiteral("No photographs selected for processing."));
}

// A screen reader reaches the picture-buttons past a modal dialog, which keeps the mouse away:
// pressed while Find's dialog is open, neither Find (a second dialog) nor Resize (the batch, behind
// the dialog) starts; nor does a press made just before a box opens, which would run once it is
// open. Either would open a window the script does not expect, and Resize would write a copy.
TEST_F(MainWindowTest, WhileADialogOrBoxIsOpenAPressStartsNothing) {
    TempDir folder;
    WritePhoto(folder.File("tall.jpg"), 300, 600);
    form->Memo1->Lines().Add(QString::fromStdString(folder.File("tall.jpg")));
    const auto press = [](QWidget* picture) {
        Accessible(picture)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    };
    {
        ModalScript script;
        script.Then([&](QWidget* dialog) {
            press(form->Image2);
            press(form->Image3);
            // The presses would run at the dialog loop's next turn; the dialog stays open a while.
            QTimer::singleShot(300, dialog, [dialog] { CancelFileDialog(dialog); });
        });
        BoxSeen cancelled;
        script.Then(ReadBoxAndPressOk(cancelled));
        Click(form->Image2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script.Done(); }, 15000));
        EXPECT_EQ(cancelled.text, QStringLiteral("Find was cancelled"));
    }
    {
        ModalScript script;
        BoxSeen box;
        script.Then(ReadBoxAndPressOk(box));
        press(form->Image3);
        ShowInformationBox(QStringLiteral("Open before the press runs"));
        EXPECT_EQ(box.text, QStringLiteral("Open before the press runs"));
        QTest::qWait(300);
    }
    EXPECT_EQ(FilesIn(folder.Path()), std::vector<std::string>{"tall.jpg"});
}

}  // namespace
}  // namespace kzm::test
