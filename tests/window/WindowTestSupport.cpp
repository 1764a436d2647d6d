/*
 * Answers modal windows from a polling timer and drives widgets with simulated input. Queued steps
 * wait in a script; each timer tick looks at the active modal widget and hands a newly seen one to
 * the front step, which reads it, clicks in it or closes it. Because the tick runs inside the
 * modal window's own event loop, a script must exist, with its steps queued, before the code under
 * test opens the window. The remaining helpers serve as building blocks for those steps or prepare
 * and inspect files.
 */
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include "platform/FileSystem.h"
#include "processing/JpegImage.h"
#include "processing/ResizeJob.h"
#include "support/JpegFiles.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// Both the timer interval and the amount Poll adds per tick, so time is counted in ticks rather
// than read from a clock: a limit of 15000 is exceeded on tick 751, at 15020.
constexpr int kPollMs = 20;

// Mouse events below go to the top-level window's handle, so a widget's point must first be
// expressed in that window's coordinates.
QPoint InWindow(QWidget* widget, QPoint point) { return widget->mapTo(widget->window(), point); }

}  // namespace

ModalScript::ModalScript(int timeLimitMs) : timeLimitMs_(timeLimitMs) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(kPollMs);
}

ModalScript::~ModalScript() {
    timer_.stop();
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected window(s) never opened";
}

ModalScript& ModalScript::Then(Answer answer) {
    steps_.push_back(std::move(answer));
    return *this;
}

void ModalScript::Poll() {
    elapsedMs_ += kPollMs;
    QWidget* modal = QApplication::activeModalWidget();
    // A window already handled is not fresh, even if it is hidden and shown again. last_ becomes
    // null when its window is destroyed, so a later window at the same address still counts as
    // new.
    const bool fresh = modal && modal->isVisible() && modal != last_.data();
    if (fresh && !steps_.empty()) {
        elapsedMs_ = 0;
        last_ = modal;
        // The step leaves the queue before it runs, so Done() is already true while the last
        // answer executes.
        Answer answer = std::move(steps_.front());
        steps_.pop_front();
        ++answered_;
        answer(modal);
        return;
    }
    if (fresh && steps_.empty()) {
        ADD_FAILURE() << "unexpected modal window " << modal->metaObject()->className() << " "
                      << modal->objectName().toStdString();
        // Remembering the window keeps it from being reported as unexpected again on the next tick
        // if it stays open.
        last_ = modal;
        modal->close();
        return;
    }
    if (elapsedMs_ <= timeLimitMs_) return;
    if (!steps_.empty()) {
        ADD_FAILURE() << "a modal window did not open in time";
        // Emptying the queue also keeps the destructor from reporting the same steps a second
        // time.
        steps_.clear();
        if (modal) modal->close();
    } else if (modal && modal->isVisible()) {
        // An answer that failed halfway leaves its window open; closing it lets the test end.
        ADD_FAILURE() << "a modal window stayed open after its answer";
        modal->close();
    }
    elapsedMs_ = 0;
}

BoxSeen ReadBox(QWidget* box) {
    BoxSeen seen;
    seen.objectName = box->objectName();
    seen.title = box->windowTitle();
    if (auto* text = box->findChild<QLabel*>(QStringLiteral("Text"))) seen.text = text->text();
    seen.hasIcon = box->findChild<QLabel*>(QStringLiteral("Icon")) != nullptr;
    const auto buttons = box->findChildren<QPushButton*>();
    seen.buttons = int(buttons.size());
    for (QPushButton* button : buttons)
        if (button->isDefault()) seen.defaultButton = button->text();
    return seen;
}

// The answer keeps a reference, so seen must outlive the step. A missing OK button ends only the
// answer; the box stays open until Poll's time limit closes it.
ModalScript::Answer ReadBoxAndPressOk(BoxSeen& seen) {
    return [&seen](QWidget* box) {
        seen = ReadBox(box);
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        QTest::mouseClick(ok, Qt::LeftButton);
    };
}

void ChooseInFileDialog(QWidget* dialog, const QString& typed) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(buttons, nullptr);
    edit->setFocus();
    edit->setText(typed);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    // The button's state can lag behind the typed text, so the click waits up to five seconds for
    // it to be enabled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return open->isEnabled(); }, 5000)) << "Open stays disabled for " << typed.toStdString();
    QTest::mouseClick(open, Qt::LeftButton);
}

void CancelFileDialog(QWidget* dialog) {
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
}

QStringList ListedFileNames(QWidget* dialog, int expectedAtLeast) {
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view) return {};
    auto names = [view] {
        QStringList out;
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex index = view->model()->index(row, 0, root);
            if (!view->isRowHidden(row)) out << index.data().toString();
        }
        return out;
    };
    (void)QTest::qWaitFor([&] { return names().size() >= expectedAtLeast; }, 5000);
    return names();
}

void PressLeft(QWidget* widget, QPoint point) {
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, point));
}

void ReleaseLeft(QWidget* widget, QPoint point) {
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, point));
}

// The click lands on the widget's centre; for a 100 by 20 widget that is (49, 9).
void Click(QWidget* widget, Qt::MouseButton button) {
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, InWindow(widget, widget->rect().center()));
}

void DoubleClick(QWidget* widget) {
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, InWindow(widget, widget->rect().center()));
}

WorkingDirectoryGuard::WorkingDirectoryGuard() : saved_(GetCurrentDir()) {}
WorkingDirectoryGuard::~WorkingDirectoryGuard() { SetCurrentDir(saved_); }

void WritePhoto(const std::string& path, int width, int height) {
    MakeDirectoryPath(ExtractFilePath(path));
    WriteTestJpeg(path, width, height);
}

int JpegHeight(const std::string& path) {
    TJPEGImage jpeg;
    jpeg.ReadFromFile(path);
    return jpeg.Height();
}

}  // namespace kzm::test
