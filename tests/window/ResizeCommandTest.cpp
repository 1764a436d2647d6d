// The Resize command, driven through the real picture-button.
#include <gtest/gtest.h>


#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "processing/ResizeJob.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// Records the status line's text each time the status bar paints, with which of the watched
// outputs existed at that moment.
class StatusPaints : public QObject {
public:
    StatusPaints(TStatusBar* bar, std::vector<std::string> outputs) : bar_(bar), outputs_(std::move(outputs)) {
        bar_->installEventFilter(this);
    }
    struct Paint {
        QString text;
        std::vector<bool> outputsPresent;
    };
    std::vector<Paint> paints;
    // Run once, at the first paint (in the middle of a batch, the first job done).
    std::function<void()> atFirstPaint;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Paint paint{bar_->SimpleText(), {}};
            for (const auto& output : outputs_) paint.outputsPresent.push_back(std::filesystem::exists(output));
            paints.push_back(paint);
            if (paints.size() == 1 && atFirstPaint) atFirstPaint();
        }
        return false;
    }

private:
    TStatusBar* bar_;
    std::vector<std::string> outputs_;
};

class ResizeCommandTest : public MainWindowTest {
protected:
    void List(std::initializer_list<std::string> paths) {
        for (const auto& path : paths) form->Memo1->Lines().Add(QString::fromStdString(path));
    }
    // Clicks Resize and closes the box that ends it; returns that box and the status line at the
    // moment it showed.
    BoxSeen Resize(QString* statusBehindBox = nullptr) {
        BoxSeen seen;
        ModalScript script;
        script.Then([&](QWidget* box) {
            if (statusBehindBox) *statusBehindBox = form->StatusBar1->SimpleText();
            ReadBoxAndPressOk(seen)(box);
        });
        Click(form->Image3);
        return seen;
    }
    TempDir folder;
};

TEST_F(ResizeCommandTest, AnEmptyListSaysSoRunsNoJobAndLeavesTheStatusLine) {
    form->StatusBar1->SetSimpleText(QStringLiteral("as before"));
    const BoxSeen seen = Resize();
    EXPECT_EQ(seen, (BoxSeen{"InformationBox", "Kelzamor Photograph Resizer", "No photographs selected for processing.",
                             false, 1, "OK"}));
    EXPECT_EQ(form->StatusBar1->SimpleText(), QStringLiteral("as before"));
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(ResizeCommandTest, EveryLineIsResizedInListOrderWithProgressAfterEachJob) {
    const std::string a = folder.File("a.jpg"), b = folder.File("b.jpg");
    WritePhoto(a, 300, 600);
    WritePhoto(b, 500, 800);
    const std::string aOut = folder.File("a_kzm.jpg"), bOut = folder.File("b_kzm.jpg");
    List({a, b, a});  // a third line, a photograph listed again
    StatusPaints watch(form->StatusBar1, {aOut, bOut});
    // Once the first line is done, a's copy is spoiled; only the third line can make it whole
    // again. (The jobs are too quick for the files' modification times to tell them apart.)
    watch.atFirstPaint = [&] { WriteFileBytes(aOut, {'x'}); };

    QString statusBehindBox;
    const BoxSeen seen = Resize(&statusBehindBox);

    EXPECT_EQ(seen.text, QStringLiteral("Resizing complete"));
    EXPECT_EQ(seen.objectName, QStringLiteral("InformationBox"));
    EXPECT_EQ(statusBehindBox, QStringLiteral("Resizing complete"));
    EXPECT_EQ(JpegHeight(aOut), 400) << "the third line did not write a's copy again";
    EXPECT_EQ(JpegHeight(bOut), 400);

    // The status bar repainted at once each time its text changed, during the batch: first once
    // the first job was done and before the second, last with the closing text.
    ASSERT_GE(watch.paints.size(), 2u);
    EXPECT_EQ(watch.paints.front().text, QStringLiteral("Resizing - please wait..."));
    EXPECT_EQ(watch.paints.front().outputsPresent, (std::vector<bool>{true, false}));
    EXPECT_EQ(watch.paints.back().text, QStringLiteral("Resizing complete"));
}

TEST_F(ResizeCommandTest, AListWhereNothingQualifiesStillEndsWithResizingComplete) {
    WritePhoto(folder.File("small.jpg"), 800, 400);  // not taller than 400
    WriteFileBytes(folder.File("text.jpg"), {'n', 'o', 't', ' ', 'j', 'p', 'e', 'g'});
    List({folder.File("small.jpg"), folder.File("text.jpg"), folder.File("missing.jpg"), ""});
    QString statusBehindBox;
    EXPECT_EQ(Resize(&statusBehindBox).text, QStringLiteral("Resizing complete"));
    EXPECT_EQ(statusBehindBox, QStringLiteral("Resizing complete"));
    for (const char* output : {"small_kzm.jpg", "text_kzm.jpg", "missing_kzm.jpg"})
        EXPECT_FALSE(std::filesystem::exists(folder.File(output))) << output;
}

// What stands where b's copy would go: a file without write permission (read-only for every user,
// root included), a folder of that name, or the photograph itself, b.jpg being a symbolic link to
// its copy's name.
enum class Blocker { Folder, ReadOnlyFile, ThePhotograph };

class OutputBlockedTest : public ResizeCommandTest, public ::testing::WithParamInterface<Blocker> {};

TEST_P(OutputBlockedTest, AnOutputThatCannotBeCreatedEndsTheBatchAtItsLineWithTheErrorBox) {
    const std::string blocked = folder.File("b_kzm.jpg");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WritePhoto(folder.File(name), 300, 500);
    if (GetParam() == Blocker::ReadOnlyFile) {
        WriteFileBytes(blocked, {1, 2, 3});
        std::filesystem::permissions(blocked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    } else if (GetParam() == Blocker::Folder) {
        ASSERT_TRUE(std::filesystem::create_directory(blocked));
    } else {
        std::filesystem::rename(folder.File("b.jpg"), blocked);
        std::filesystem::create_symlink("b_kzm.jpg", folder.File("b.jpg"));
    }
    const std::vector<uint8_t> blockerBytes =
        GetParam() == Blocker::Folder ? std::vector<uint8_t>{} : ReadFileBytes(blocked);
    List({folder.File("a.jpg"), folder.File("b.jpg"), folder.File("c.jpg")});

    BoxSeen seen;
    {
        ModalScript script;
        script.Then(ReadBoxAndPressOk(seen));
        Click(form->Image3);
    }
    EXPECT_EQ(seen, (BoxSeen{"ErrorBox", "Kelzamor Photograph Resizer", QString::fromStdString("Cannot create file " + blocked + "."),
                             true, 1, "OK"}));
    EXPECT_EQ(JpegHeight(folder.File("a_kzm.jpg")), 400);            // done before the failure, kept
    EXPECT_FALSE(std::filesystem::exists(folder.File("c_kzm.jpg")));  // never attempted
    EXPECT_EQ(form->StatusBar1->SimpleText(), QStringLiteral("Resizing - please wait..."));
    EXPECT_EQ(form->Memo1->Lines().Count(), 3);
    if (GetParam() != Blocker::Folder) {
        EXPECT_EQ(ReadFileBytes(blocked), blockerBytes);  // left as it was
    }

    // The next Resize starts again from the first line.
    std::filesystem::remove(blocked);
    if (GetParam() == Blocker::ThePhotograph) {
        std::filesystem::remove(folder.File("b.jpg"));
        WritePhoto(folder.File("b.jpg"), 300, 500);
    }
    std::filesystem::remove(folder.File("a_kzm.jpg"));
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    for (const char* output : {"a_kzm.jpg", "b_kzm.jpg", "c_kzm.jpg"}) EXPECT_EQ(JpegHeight(folder.File(output)), 400) << output;
}

INSTANTIATE_TEST_SUITE_P(By, OutputBlockedTest,
                         ::testing::Values(Blocker::Folder, Blocker::ReadOnlyFile, Blocker::ThePhotograph),
                         [](const auto& info) {
                             return info.param == Blocker::Folder         ? "Folder"
                                    : info.param == Blocker::ReadOnlyFile ? "ReadOnlyFile"
                                                                          : "ThePhotographLinkedToItsCopysName";
                         });

TEST_F(ResizeCommandTest, AFailureOnTheFirstLineLeavesTheStatusLineAsItWas) {
    WritePhoto(folder.File("a.jpg"), 300, 500);
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("a_kzm.jpg")));
    form->StatusBar1->SetSimpleText(QStringLiteral("Resizing complete"));  // from an earlier batch
    List({folder.File("a.jpg")});
    BoxSeen seen;
    {
        ModalScript script;
        script.Then(ReadBoxAndPressOk(seen));
        Click(form->Image3);
    }
    EXPECT_EQ(seen.objectName, QStringLiteral("ErrorBox"));
    EXPECT_EQ(form->StatusBar1->SimpleText(), QStringLiteral("Resizing complete"));
}

TEST_F(ResizeCommandTest, ACopyListedByALaterFindIsAlreadyFourHundredHighAndPassedOver) {
    WritePhoto(folder.File("a.jpg"), 300, 500);
    List({folder.File("a.jpg")});
    Resize();
    const auto written = ReadFileBytes(folder.File("a_kzm.jpg"));
    List({folder.File("a_kzm.jpg")});
    Resize();
    EXPECT_FALSE(std::filesystem::exists(folder.File("a_kzm_kzm.jpg")));
    EXPECT_FALSE(std::filesystem::exists(folder.File("a_kzm.jpg_kzm.jpg")));
    EXPECT_EQ(ReadFileBytes(folder.File("a_kzm.jpg")), written);
}

// Records the input events that reach a window while the form is busy with a batch.
class InputReachingWindow : public QObject {
public:
    InputReachingWindow(QWindow* window, const TForm1& form) : form_(form) { window->installEventFilter(this); }
    std::vector<QEvent::Type> types;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (form_.Busy() && (event->isInputEvent() || event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                             event->type() == QEvent::Drop || event->type() == QEvent::Shortcut))
            types.push_back(event->type());
        return false;
    }

private:
    const TForm1& form_;
};

// Input sent to the window in the middle of a batch, as the window system hands it over: a click
// on Find, keys, a drag and drop, a request to close. None of it reaches the window, Find never
// opens its dialog (the script would meet it), and the window stays open.
TEST_F(ResizeCommandTest, InTheMiddleOfABatchTheWindowTakesNoInputAndDoesNotClose) {
    form->ResizeThreads = 2;
    WritePhoto(folder.File("large.jpg"), 2400, 3200);
    List({folder.File("large.jpg")});
    for (int i = 0; i < 20; ++i) {
        WritePhoto(folder.File("p" + std::to_string(i) + ".jpg"), 300, 500);
        List({folder.File("p" + std::to_string(i) + ".jpg")});
    }
    InputReachingWindow reaching(form->windowHandle(), *form);
    QMimeData dragged;
    dragged.setUrls({QUrl::fromLocalFile(QString::fromStdString(folder.File("p0.jpg")))});
    bool sentWhileBusy = false, closed = true, dropAccepted = true;
    StatusPaints watch(form->StatusBar1, {});
    watch.atFirstPaint = [&] {
        // At the batch's next turn of the event loop, not inside this paint.
        QTimer::singleShot(0, form.get(), [&] {
            sentWhileBusy = form->Busy();
            Click(form->Image2);
            QTest::keyClick(form->windowHandle(), Qt::Key_Return);
            QTest::keyClick(form->windowHandle(), Qt::Key_F4, Qt::AltModifier);
            const QPointF at = QPointF(form->Memo1->mapTo(form.get(), QPoint(20, 20)));
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &dragged, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form->windowHandle(), &enter);
            QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(form->windowHandle(), &drop);
            dropAccepted = enter.isAccepted() || drop.isAccepted();
            closed = form->windowHandle()->close();
        });
    };
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    EXPECT_TRUE(sentWhileBusy) << "the input was sent too late to test anything";
    EXPECT_TRUE(reaching.types.empty()) << reaching.types.size() << " input events reached the window, the first of type "
                                        << (reaching.types.empty() ? 0 : int(reaching.types.front()));
    EXPECT_FALSE(dropAccepted);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->Busy());
    EXPECT_EQ(form->Memo1->Lines().Count(), 21);
}

// What only reading ahead on several threads could get wrong. The first photograph is large, so
// that the readers are lines ahead of the window by the time its copy is saved.
class ReadAheadResizeTest : public ResizeCommandTest {
protected:
    void SetUp() override {
        ResizeCommandTest::SetUp();
        form->ResizeThreads = 3;
        WritePhoto(folder.File("large.jpg"), 2400, 3200);
    }
};

TEST_F(ReadAheadResizeTest, AFailingLineEndsTheBatchThereThoughLaterLinesWereReadAhead) {
    ASSERT_TRUE(std::filesystem::create_directory(folder.File("b_kzm.jpg")));
    for (const char* name : {"b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}) WritePhoto(folder.File(name), 300, 500);
    List({folder.File("large.jpg"), folder.File("b.jpg"), folder.File("c.jpg"), folder.File("d.jpg"),
          folder.File("e.jpg"), folder.File("f.jpg")});
    const BoxSeen seen = Resize();
    EXPECT_EQ(seen.objectName, QStringLiteral("ErrorBox"));
    EXPECT_EQ(seen.text, QString::fromStdString("Cannot create file " + folder.File("b_kzm.jpg") + "."));
    EXPECT_EQ(form->StatusBar1->SimpleText(), QStringLiteral("Resizing - please wait..."));
    // The copy before the failing line, and nothing after it: no copy, no unfinished file.
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"b.jpg", "b_kzm.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg",
                                                                "large.jpg", "large_kzm.jpg"}));
}

// An earlier Resize left large_kzm.jpg 900 pixels high. Listed after large.jpg it is read once the
// new copy is written: 400 high, it is passed over, as one photograph after another would have it.
TEST_F(ReadAheadResizeTest, ALineThatIsAnEarlierLinesCopyIsReadOnlyOnceThatCopyIsWritten) {
    WritePhoto(folder.File("large_kzm.jpg"), 600, 900);
    WritePhoto(folder.File("b.jpg"), 300, 500);
    List({folder.File("large.jpg"), folder.File("b.jpg"), folder.File("large_kzm.jpg")});
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    EXPECT_EQ(JpegHeight(folder.File("large_kzm.jpg")), 400);
    EXPECT_FALSE(std::filesystem::exists(folder.File("large_kzm_kzm.jpg")));
}

TEST_F(ReadAheadResizeTest, ThePhotographListedManyTimesGivesTheCopyOfOneResize) {
    WritePhoto(folder.File("a.jpg"), 700, 900);
    for (int i = 0; i < 12; ++i) List({folder.File("a.jpg")});
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    TempDir alone;
    std::filesystem::copy_file(folder.File("a.jpg"), alone.File("a.jpg"));
    (void)ResizePhotograph(alone.File("a.jpg"), 400);
    EXPECT_TRUE(ReadFileBytes(folder.File("a_kzm.jpg")) == ReadFileBytes(alone.File("a_kzm.jpg")));
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"a.jpg", "a_kzm.jpg", "large.jpg"}));
}

// Removed once the first line is done, when the small photographs after it have been read ahead:
// passed over, as it would be had it been read only then.
TEST_F(ReadAheadResizeTest, APhotographRemovedAfterItWasReadAheadIsPassedOver) {
    for (const char* name : {"b.jpg", "c.jpg"}) WritePhoto(folder.File(name), 300, 500);
    List({folder.File("large.jpg"), folder.File("b.jpg"), folder.File("c.jpg")});
    StatusPaints watch(form->StatusBar1, {});
    watch.atFirstPaint = [&] { std::filesystem::remove(folder.File("c.jpg")); };
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    EXPECT_EQ(JpegHeight(folder.File("b_kzm.jpg")), 400);
    EXPECT_FALSE(std::filesystem::exists(folder.File("c_kzm.jpg")));
}

}  // namespace
}  // namespace kzm::test
