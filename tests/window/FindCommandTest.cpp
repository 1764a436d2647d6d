// The Find command, driven through the real picture-button and the real open dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include "MainWindowFixture.h"
#include "WindowTestSupport.h"
#include "platform/FileSystem.h"
#include "support/TestSupport.h"

namespace kzm::test {
namespace {

// Tests one command from click to list: a test writes files into a temporary folder, clicks Image2
// with answers queued for the modal windows that follow, and compares Memo1's lines with what was
// chosen. SetUp makes that folder the working directory, so a bare name typed into the dialog
// resolves there. Find queues the answer and clicks, and Choose builds the usual answer, which
// types names and can report where the dialog opened. Answers run while the click is still being
// handled, so they store what they see in the test's locals, and the checks come after Find has
// returned.
class FindCommandTest : public MainWindowTest {
protected:
    // The base fixture is set up first, then the process moves into folder. A failed ASSERT here
    // stops the test body from running, so no test looks for its files in the wrong directory.
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(SetCurrentDir(folder.Path().string()));
    }
    QString InFolder(const std::string& name) const { return QString::fromStdString(folder.File(name)); }
    // Copies Memo1 by index, keeping order and duplicates, so a comparison with the result also
    // catches a repeated or reordered line.
    QStringList ListedLines() const {
        QStringList lines;
        for (int i = 0; i < form->Memo1->Lines().Count(); ++i) lines << form->Memo1->Lines()[i];
        return lines;
    }
    // Clicks Find, answers the dialog with answer, and returns the box that followed, if any.
    BoxSeen Find(const ModalScript::Answer& answer, bool expectBox = false) {
        // Declared before script, and so destroyed after it, because the second answer writes into
        // it.
        BoxSeen seen;
        ModalScript script;
        script.Then(answer);
        // A box is planned for when the caller expects one. After a choice that succeeds, no
        // second modal window is part of the script.
        if (expectBox) script.Then(ReadBoxAndPressOk(seen));
        Click(form->Image2);
        return seen;
    }
    // The answer keeps a copy of typed but just the pointer startFolder, so the caller's string
    // must live until the dialog has been answered.
    static ModalScript::Answer Choose(const QString& typed, QString* startFolder = nullptr) {
        return [typed, startFolder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            // An ASSERT in a lambda leaves the lambda, not the test; the checks after Find still
            // run.
            ASSERT_NE(dialog, nullptr);
            // Read before the choice is made, since choosing a file in another folder can move the
            // dialog there.
            if (startFolder) *startFolder = dialog->directory().absolutePath();
            ChooseInFileDialog(dialog, typed);
        };
    }

    // Built with the fixture, before SetUp changes the directory, and destroyed after folder,
    // because members go in reverse order of declaration.
    WorkingDirectoryGuard keepDirectory;
    TempDir folder;
};

TEST_F(FindCommandTest, CancelOrClosingTheDialogSaysFindWasCancelledAndLeavesTheList) {
    form->Memo1->Lines().Add(QStringLiteral("/photos/earlier.jpg"));
    const std::vector<std::pair<const char*, ModalScript::Answer>> ways = {
        {"Cancel", [](QWidget* dialog) { CancelFileDialog(dialog); }},
        {"Esc", [](QWidget* dialog) { QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape); }},
        {"close box", [](QWidget* dialog) { dialog->close(); }},
    };
    // The same window goes through the three ways in turn, so a line added or lost by one of them
    // would also show in the next round.
    for (const auto& [way, answer] : ways) {
        const BoxSeen seen = Find(answer, true);
        EXPECT_EQ(seen, (BoxSeen{"InformationBox", "Kelzamor Photograph Resizer", "Find was cancelled", false, 1, "OK"})) << way;
        EXPECT_EQ(ListedLines(), QStringList{QStringLiteral("/photos/earlier.jpg")}) << way;
    }
}

TEST_F(FindCommandTest, OneFileChosenAppendsItsFullPath) {
    WritePhoto(folder.File("beach.jpg"), 60, 40);
    Find(Choose(QStringLiteral("beach.jpg")));
    EXPECT_EQ(ListedLines(), QStringList{InFolder("beach.jpg")});
}

// The names are typed in double quotes, the file dialog's form for several files, in the order c,
// a, b. The list must keep that order after the line it already held, so sorting or replacing
// would fail here.
TEST_F(FindCommandTest, ThreeFilesChosenTogetherAppendInTheDialogsOrder) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) WritePhoto(folder.File(name), 60, 40);
    form->Memo1->Lines().Add(QStringLiteral("/photos/earlier.jpg"));
    Find(Choose(QStringLiteral("\"c.jpg\" \"a.jpg\" \"b.jpg\"")));
    EXPECT_EQ(ListedLines(), (QStringList{QStringLiteral("/photos/earlier.jpg"), InFolder("c.jpg"), InFolder("a.jpg"),
                                          InFolder("b.jpg")}));
}

// Two separate finds of one file give two equal lines: the list is not checked for duplicates.
TEST_F(FindCommandTest, APhotographChosenAgainIsListedTwice) {
    WritePhoto(folder.File("beach.jpg"), 60, 40);
    Find(Choose(QStringLiteral("beach.jpg")));
    Find(Choose(QStringLiteral("beach.jpg")));
    EXPECT_EQ(ListedLines(), (QStringList{InFolder("beach.jpg"), InFolder("beach.jpg")}));
}

TEST_F(FindCommandTest, TheDialogOffersJpegFilesWhateverTheCaseOfTheirNames) {
    for (const char* name : {"IMG_0001.JPG", "b.jpe", "c.JPEG", "d.Jpg", "e.jpeg"}) WritePhoto(folder.File(name), 60, 40);
    // None of these may appear under the first filter. The file named just "jpg" has no dot, so
    // *.jpg does not match it.
    for (const char* name : {"notes.txt", "f.png", "g.tif", "jpg"}) WriteFileBytes(folder.File(name), {1, 2, 3});
    QStringList listed, filters;
    QString filterShown;
    bool readOnlyBox = false, fixedSize = false, multiple = false;
    Find(
        [&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Five is the number of JPEG names written above. This and the other properties are
            // read before ChooseInFileDialog, which ends the dialog.
            listed = ListedFileNames(dialog, 5);
            filters = dialog->nameFilters();
            // If the combo box is not found, filterShown stays empty and the comparison below
            // fails instead of the lambda crashing.
            if (auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) filterShown = types->currentText();
            readOnlyBox = dialog->findChild<QCheckBox*>(QStringLiteral("ReadOnlyCheckBox")) != nullptr;
            fixedSize = dialog->minimumSize() == dialog->maximumSize() && !dialog->isSizeGripEnabled();
            multiple = dialog->fileMode() == QFileDialog::ExistingFiles;
            ChooseInFileDialog(dialog, QStringLiteral("IMG_0001.JPG"));
        });
    // The sort is case-sensitive, so capitals come first: IMG_0001.JPG stands before b.jpe.
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"IMG_0001.JPG", "b.jpe", "c.JPEG", "d.Jpg", "e.jpeg"}));
    EXPECT_EQ(filters,
              (QStringList{QStringLiteral("JPEG files (*.jpg *.jpe *.jpeg)"),
                           QStringLiteral("HEIF and AVIF photographs (*.heic *.heif *.hif *.avif)"),
                           QStringLiteral("TIFF, PNG, WebP and JPEG XL pictures (*.tif *.tiff *.png *.webp *.jxl)"),
                           QStringLiteral("All photographs (*.jpg *.jpe *.jpeg *.heic *.heif *.hif *.avif *.tif *.tiff "
                                          "*.png *.webp *.jxl)")}));
    // The combo box shows the filter's description without its patterns, though nameFilters()
    // returns both.
    EXPECT_EQ(filterShown, QStringLiteral("JPEG files"));
    EXPECT_TRUE(readOnlyBox);
    EXPECT_TRUE(fixedSize);
    EXPECT_TRUE(multiple);
    EXPECT_EQ(ListedLines(), QStringList{InFolder("IMG_0001.JPG")});
}

// The entries after the first offer HEIF and AVIF photographs, then TIFF, PNG, WebP and JPEG XL
// pictures, alone or all together with the JPEG ones, whatever the case of their names.
TEST_F(FindCommandTest, TheDialogsOtherEntriesOfferEveryOtherKindOfPhotograph) {
    WritePhoto(folder.File("a.jpg"), 60, 40);
    for (const char* name : {"IMG_0002.HEIC", "c.heif", "d.Hif", "e.AVIF", "notes.txt", "scan.TIF", "f.tiff", "g.PNG",
                             "h.webp", "i.Jxl", "j.gif"})
        WriteFileBytes(folder.File(name), {1, 2, 3});
    QStringList heif, others, all;
    // Switches to the filter at index and polls the listing until it has exactly count names, for
    // at most five seconds. The outcome of the wait is dropped on purpose: on a timeout the last
    // names are returned and the caller's comparison shows what differs.
    auto shown = [](QFileDialog* dialog, int index, int count) {
        dialog->selectNameFilter(dialog->nameFilters().value(index));
        QStringList names;
        (void)QTest::qWaitFor([&] { return (names = ListedFileNames(dialog, count)).size() == count; }, 5000);
        names.sort();
        return names;
    };
    Find([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Lets the JPEG listing, which holds a.jpg alone, appear before the filter is changed.
        ListedFileNames(dialog, 1);
        heif = shown(dialog, 1, 4);
        others = shown(dialog, 2, 5);
        // Ten is the one JPEG file plus the four and five of the filters before; notes.txt and
        // j.gif match no filter.
        all = shown(dialog, 3, 10);
        ChooseInFileDialog(dialog, QStringLiteral("IMG_0002.HEIC"));
    });
    EXPECT_EQ(heif, (QStringList{"IMG_0002.HEIC", "c.heif", "d.Hif", "e.AVIF"}));
    EXPECT_EQ(others, (QStringList{"f.tiff", "g.PNG", "h.webp", "i.Jxl", "scan.TIF"}));
    EXPECT_EQ(all, (QStringList{"IMG_0002.HEIC", "a.jpg", "c.heif", "d.Hif", "e.AVIF", "f.tiff", "g.PNG", "h.webp",
                                "i.Jxl", "scan.TIF"}));
    EXPECT_EQ(ListedLines(), QStringList{InFolder("IMG_0002.HEIC")});
}

TEST_F(FindCommandTest, EachFindOpensInTheWorkingDirectoryOfItsOwnClick) {
    WritePhoto(folder.File("elsewhere/beach.jpg"), 60, 40);
    ASSERT_TRUE(CreateDir(folder.File("later")));
    const QString start = QString::fromStdString(folder.Path().string());
    QString first, second, third;

    // The first Find opens where the program is; files chosen from another folder move it there.
    Find(Choose(InFolder("elsewhere/beach.jpg"), &first));
    EXPECT_EQ(first, start);
    EXPECT_EQ(QString::fromStdString(GetCurrentDir()), InFolder("elsewhere"));

    // The bare name is found because the first Find left the process in elsewhere, so the same
    // path is added a second time.
    Find(Choose(QStringLiteral("beach.jpg"), &second));
    EXPECT_EQ(second, InFolder("elsewhere"));

    // The directory is read again at each click.
    ASSERT_TRUE(SetCurrentDir(folder.File("later")));
    // Cancelled after the folder is read, hence the expected box and a list that stays at two
    // lines.
    Find([&](QWidget* dialog) {
        third = qobject_cast<QFileDialog*>(dialog)->directory().absolutePath();
        CancelFileDialog(dialog);
    }, true);
    EXPECT_EQ(third, InFolder("later"));
    EXPECT_EQ(ListedLines(), (QStringList{InFolder("elsewhere/beach.jpg"), InFolder("elsewhere/beach.jpg")}));
}

// Every row's size, type and date show whole in the detail view of the fixed-size dialog, many
// rows (and so a scroll bar) or not, and nothing needs scrolling sideways.
TEST_F(FindCommandTest, TheDetailViewShowsEveryColumnWhole) {
    WritePhoto(folder.File("a-photograph-with-a-long-name.jpg"), 60, 40);
    // 297928 / 1024 is 290.945, which gives a size text with two decimals, wider than those of the
    // one-byte files.
    WriteFileBytes(folder.File("b.jpg"), std::vector<uint8_t>(297928, 0));  // "290.95 KiB"
    for (int i = 0; i < 40; ++i) WriteFileBytes(folder.File("p" + std::to_string(i) + ".jpg"), {1});
    ASSERT_TRUE(CreateDir(folder.File("a folder")));
    std::vector<std::string> cut;
    int rows = 0;
    // Starts at the failing value, as rows does, so an answer that leaves early cannot pass.
    bool scrollsSideways = true;
    Find([&](QWidget* dialog) {
        auto* details = dialog->findChild<QToolButton*>(QStringLiteral("detailModeButton"));
        ASSERT_NE(details, nullptr);
        details->click();
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        // 43 entries: the long name, b.jpg, forty numbered files and one folder.
        ListedFileNames(dialog, 43);
        QTest::qWait(50);
        const QModelIndex root = view->rootIndex();
        rows = view->model()->rowCount(root);
        // Column 0, the name, is left out: the long name may be shortened, while columns 1 to 3
        // must fit. Four pixels are kept back for the cell's margins, so a column 80 wide takes
        // text up to 76.
        for (int row = 0; row < rows; ++row)
            for (int column = 1; column < 4; ++column) {
                const QString text = view->model()->index(row, column, root).data().toString();
                if (view->fontMetrics().horizontalAdvance(text) > view->columnWidth(column) - 4) cut.push_back(text.toStdString());
            }
        scrollsSideways = view->horizontalScrollBar()->maximum() > 0;
        CancelFileDialog(dialog);
    }, true);
    EXPECT_GE(rows, 43);
    EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut, the first: " << (cut.empty() ? "" : cut.front());
    EXPECT_FALSE(scrollsSideways);
}

TEST_F(FindCommandTest, ATypedNameOfNoExistingFileIsNotAccepted) {
    // Starts true, so the test fails if the button's state is never read.
    bool openEnabled = true;
    Find([&](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        edit->setText(QStringLiteral("missing.jpg"));
        // Gives the dialog time to react to the new text before the button is read.
        QTest::qWait(50);
        openEnabled = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Open)->isEnabled();
        CancelFileDialog(dialog);
    }, true);
    EXPECT_FALSE(openEnabled);
    EXPECT_EQ(form->Memo1->Lines().Count(), 0);
}

}  // namespace
}  // namespace kzm::test
