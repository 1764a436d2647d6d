// Files and folders dropped on the window, delivered through the window-system window as a
// platform delivers a drag (enter, move, then drop or leave), so that the toolkit itself finds the
// widget under the point that takes the drop.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QSysInfo>
#include <QUrl>
#include <QWindow>
#include <functional>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

constexpr Qt::DropActions kEveryAction = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

struct DropSeen {
    bool entered = false;  // the drag was accepted while it moved over the window
    bool dropped = false;  // the drop was accepted
    Qt::DropAction answered = Qt::IgnoreAction;  // the action answered while the drag moved
    Qt::DropAction action = Qt::IgnoreAction;    // the action the drop finished with
};

// Drags urls to the point (in the window's coordinates) and drops them there.
DropSeen DragAndDrop(QWidget* window, QPoint at, const QList<QUrl>& urls, Qt::DropActions actions = kEveryAction) {
    QMimeData data;
    data.setUrls(urls);
    QWindow* handle = window->windowHandle();
    DropSeen seen;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    seen.entered = enter.isAccepted() && move.isAccepted();
    seen.answered = move.dropAction();
    if (!seen.entered) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(handle, &leave);
        return seen;
    }
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &drop);
    seen.dropped = drop.isAccepted();
    seen.action = drop.dropAction();
    return seen;
}

QUrl Local(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); }

// The file URL of a path with a host name: file://HOST/path.
QUrl OnHost(const QString& host, const std::string& path) {
    QUrl url = Local(path);
    url.setHost(host);
    return url;
}

// The middle of a control, in its window's coordinates.
QPoint MiddleOf(QWidget* control) { return control->mapTo(control->window(), control->rect().center()); }

class DropTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        WritePhoto(folder.File("a.jpg"), 8, 8);
        WritePhoto(folder.File("album/IMG_10.jpg"), 8, 8);
        WritePhoto(folder.File("album/IMG_2.jpg"), 8, 8);
        WriteFileBytes(folder.File("album/notes.txt"), {'h', 'i'});
        WriteFileBytes(folder.File("notes.txt"), {'h', 'i'});
        WritePhoto(folder.File("with space #1.jpg"), 8, 8);
    }
    QStringList Listed() const {
        QStringList lines;
        for (int i = 0; i < form->Memo1->Lines().Count(); ++i) lines << form->Memo1->Lines()[i];
        return lines;
    }
    QString Path(const std::string& name) const { return QString::fromStdString(folder.File(name)); }

    TempDir folder;
};

TEST_F(DropTest, DroppedFilesAndFoldersAreListedJpegOnlyAndRemoteUrlsRefused) {
    const DropSeen seen = DragAndDrop(form.get(), MiddleOf(form->Memo1),
                                      {Local(folder.File("a.jpg")), Local(folder.File("album")), Local(folder.File("notes.txt")),
                                       QUrl(QStringLiteral("https://photos.kelzamor.example/beach.jpg")),
                                       QUrl(QStringLiteral("file://fileserver.example/photos/beach.jpg"))});
    EXPECT_TRUE(seen.dropped);
    EXPECT_EQ(seen.action, Qt::CopyAction);
    EXPECT_EQ(Listed(), (QStringList{Path("a.jpg"), Path("album/IMG_2.jpg"), Path("album/IMG_10.jpg")}));

    // This computer by name: "localhost" and its own host name, in any case.
    const DropSeen named = DragAndDrop(form.get(), MiddleOf(form->Memo1),
                                       {OnHost(QStringLiteral("localhost"), folder.File("a.jpg")),
                                        OnHost(QStringLiteral("LocalHost"), folder.File("with space #1.jpg")),
                                        OnHost(QSysInfo::machineHostName().toUpper(), folder.File("album"))});
    EXPECT_TRUE(named.dropped);
    EXPECT_EQ(Listed().mid(3),
              (QStringList{Path("a.jpg"), Path("with space #1.jpg"), Path("album/IMG_2.jpg"), Path("album/IMG_10.jpg")}));

    // Nothing but remote URLs (a file URL of another host among them): the drag is refused
    // outright.
    const DropSeen remote = DragAndDrop(form.get(), MiddleOf(form->Memo1),
                                        {QUrl(QStringLiteral("https://photos.kelzamor.example/beach.jpg")),
                                         QUrl(QStringLiteral("sftp://fileserver.example/photos/beach.jpg")),
                                         QUrl(QStringLiteral("file://fileserver.example/photos/beach.jpg"))});
    EXPECT_FALSE(remote.entered);
    EXPECT_EQ(form->Memo1->Lines().Count(), 7);
}

TEST_F(DropTest, EveryPartOfTheWindowTakesTheDrop) {
    const std::vector<std::pair<const char*, QPoint>> points = {
        {"banner", MiddleOf(form->Image1)},        {"photograph list", MiddleOf(form->Memo1)},
        {"Find", MiddleOf(form->Image2)},          {"Resize", MiddleOf(form->Image3)},
        {"instructions", MiddleOf(form->Label5)},  {"status line", MiddleOf(form->StatusBar1)},
        {"black margin", QPoint(3, form->height() / 2)},
    };
    int expected = 0;
    for (const auto& [where, point] : points) {
        SCOPED_TRACE(where);
        EXPECT_TRUE(DragAndDrop(form.get(), point, {Local(folder.File("a.jpg"))}).dropped);
        EXPECT_EQ(form->Memo1->Lines().Count(), ++expected);
    }
}

TEST_F(DropTest, ADropFinishesAsACopyOrNotAtAll) {
    // The program moves and links nothing: after a move the source would delete the photographs.
    // A file manager offers only a move while Shift is held and only a link with Ctrl+Shift; those
    // drags are refused, and nothing is listed.
    const QList<QUrl> photo = {Local(folder.File("a.jpg"))};
    const struct {
        Qt::DropActions offered;
        bool taken;
    } cases[] = {{kEveryAction, true},
                 {Qt::CopyAction | Qt::MoveAction, true},
                 {Qt::CopyAction, true},
                 {Qt::MoveAction, false},
                 {Qt::LinkAction | Qt::MoveAction, false},
                 {Qt::LinkAction, false}};
    int expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.offered));
        const DropSeen seen = DragAndDrop(form.get(), MiddleOf(form->Memo1), photo, c.offered);
        EXPECT_EQ(seen.entered, c.taken);
        EXPECT_EQ(seen.dropped, c.taken);
        if (c.taken) {
            EXPECT_EQ(seen.answered, Qt::CopyAction);
            EXPECT_EQ(seen.action, Qt::CopyAction);
            ++expected;
        }
        EXPECT_EQ(form->Memo1->Lines().Count(), expected);
    }
}

// The list shows the last line added, wherever it was scrolled, as a memo does: for lines added
// before the window shows (the command line) and for a drop on the shown window.
TEST_F(DropTest, TheListScrollsToTheLastLineAdded) {
    // True when the list has more lines than it shows and its last line is among those shown.
    auto atTheEnd = [](const TMemo* list) {
        const QTextCursor last(list->document()->findBlockByNumber(list->Lines().Count() - 1));
        const QTextCursor first(list->document()->firstBlock());
        const QRect shown = list->viewport()->rect();
        return !shown.contains(list->cursorRect(first)) && shown.contains(list->cursorRect(last));
    };
    TForm1 fresh;
    for (int i = 0; i < 5; ++i) fresh.AddPhotographs({folder.File("album"), folder.File("a.jpg")});
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    EXPECT_TRUE(atTheEnd(fresh.Memo1));

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(DragAndDrop(form.get(), MiddleOf(form->Memo1), {Local(folder.File("album"))}).dropped);
    EXPECT_TRUE(atTheEnd(form->Memo1));
    form->Memo1->verticalScrollBar()->setValue(0);
    ASSERT_TRUE(DragAndDrop(form.get(), MiddleOf(form->Memo1), {Local(folder.File("a.jpg"))}).dropped);
    EXPECT_TRUE(atTheEnd(form->Memo1));
}

// Runs a step once, at the status bar's first paint: in the middle of a batch, after its first
// job.
class AtFirstStatusPaint : public QObject {
public:
    AtFirstStatusPaint(QWidget* bar, std::function<void()> step) : step_(std::move(step)) { bar->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && step_) std::exchange(step_, nullptr)();
        return false;
    }

private:
    std::function<void()> step_;
};

TEST_F(DropTest, ADropDuringAResizeBatchIsRefused) {
    WritePhoto(folder.File("tall.jpg"), 300, 600);
    WritePhoto(folder.File("other.jpg"), 300, 600);
    form->AddPhotographs({folder.File("tall.jpg"), folder.File("other.jpg")});
    DropSeen duringBatch;
    bool busyDuringBatch = false;
    AtFirstStatusPaint hook(form->StatusBar1, [&] {
        busyDuringBatch = form->Busy();
        duringBatch = DragAndDrop(form.get(), MiddleOf(form->Memo1), {Local(folder.File("a.jpg"))});
    });
    BoxSeen closing;
    {
        ModalScript script;
        script.Then(ReadBoxAndPressOk(closing));
        Click(form->Image3);
    }
    EXPECT_EQ(closing.text, QStringLiteral("Resizing complete"));
    EXPECT_TRUE(busyDuringBatch);
    EXPECT_FALSE(duringBatch.entered);
    EXPECT_EQ(Listed(), (QStringList{Path("tall.jpg"), Path("other.jpg")}));
    // Once the batch is over the window takes drops again.
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(DragAndDrop(form.get(), MiddleOf(form->Memo1), {Local(folder.File("a.jpg"))}).dropped);
    EXPECT_EQ(form->Memo1->Lines().Count(), 3);
}

TEST_F(DropTest, AFailedBatchLeavesTheWindowTakingInputAgain) {
    WritePhoto(folder.File("tall.jpg"), 300, 600);
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("tall_kzm.jpg")));  // the copy cannot be written
    form->AddPhotographs({folder.File("tall.jpg")});
    BoxSeen error;
    {
        ModalScript script;
        script.Then(ReadBoxAndPressOk(error));
        Click(form->Image3);
    }
    EXPECT_EQ(error.objectName, QStringLiteral("ErrorBox"));
    EXPECT_FALSE(form->Busy());
    EXPECT_TRUE(DragAndDrop(form.get(), MiddleOf(form->Memo1), {Local(folder.File("a.jpg"))}).dropped);
}

}  // namespace
}  // namespace kzm::test
