// The Resize command, driven through the real picture-button.
#include <gtest/gtest.h>


#include <QEvent>
#include <QTest>
#include <filesystem>
#include <functional>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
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
// root included) or a folder of that name.
enum class Blocker { Folder, ReadOnlyFile };

class OutputBlockedTest : public ResizeCommandTest, public ::testing::WithParamInterface<Blocker> {};

TEST_P(OutputBlockedTest, AnOutputThatCannotBeCreatedEndsTheBatchAtItsLineWithTheErrorBox) {
    const std::string blocked = folder.File("b_kzm.jpg");
    if (GetParam() == Blocker::ReadOnlyFile) {
        WriteFileBytes(blocked, {1, 2, 3});
        std::filesystem::permissions(blocked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    } else {
        ASSERT_TRUE(std::filesystem::create_directory(blocked));
    }
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WritePhoto(folder.File(name), 300, 500);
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

    // The next Resize starts again from the first line.
    std::filesystem::remove(blocked);
    std::filesystem::remove(folder.File("a_kzm.jpg"));
    EXPECT_EQ(Resize().text, QStringLiteral("Resizing complete"));
    for (const char* output : {"a_kzm.jpg", "b_kzm.jpg", "c_kzm.jpg"}) EXPECT_EQ(JpegHeight(folder.File(output)), 400) << output;
}

INSTANTIATE_TEST_SUITE_P(By, OutputBlockedTest, ::testing::Values(Blocker::Folder, Blocker::ReadOnlyFile),
                         [](const auto& info) { return info.param == Blocker::Folder ? "Folder" : "ReadOnlyFile"; });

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

}  // namespace
}  // namespace kzm::test
