#include "window/OpenDialog.h"

#include <QAbstractFileIconProvider>
#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>
#include <algorithm>

#include "platform/FileSystem.h"

namespace kzm {

QStringList ToolkitNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters;
}

namespace {

// The widest text of texts in the font.
int Widest(const QFontMetrics& metrics, const QStringList& texts) {
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

// Widens the dialog, when it is shown (its children are laid out by then, not before) and before
// it reaches the screen, until its detail view shows every column at its width. The toolkit
// places the dialog after this, at its new width.
class TWidenForColumns : public QObject {
public:
    TWidenForColumns(QFileDialog& dialog, QTreeView& view) : QObject(&dialog), dialog_(dialog), view_(view) {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &dialog_ && event->type() == QEvent::Show) {
            dialog_.removeEventFilter(this);
            // The folder is read after this; room is kept for the scroll bar a long one brings.
            const int scrollBar = view_.verticalScrollBar()->isVisible()
                                      ? 0
                                      : view_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view_);
            const int missing = view_.header()->length() + scrollBar - view_.viewport()->width();
            if (missing > 0) {
                const bool fixed = dialog_.minimumWidth() == dialog_.maximumWidth();
                if (fixed) dialog_.setFixedWidth(dialog_.width() + missing);
                else dialog_.resize(dialog_.width() + missing, dialog_.height());
            }
        }
        return false;
    }

private:
    QFileDialog& dialog_;
    QTreeView& view_;
};

// The toolkit's dialog sizes the detail view's Size, Type and Date Modified columns for none of
// what they show ("290.95 KiB" comes out as "290…KiB"). Each is made as wide as the widest text
// it can show, as the file system model writes it: a size of every unit, the type of a JPEG file
// and of a folder, a date of every month at a wide time of day; the dialog is made wide enough
// for them and the Name column as it is.
void GiveDetailColumnsTheirWidth(QFileDialog& dialog) {
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView* header = view->header();
    enum { kName, kSize, kType, kDate, kColumns };
    if (header->count() < kColumns) return;
    const QLocale locale = QLocale::system();
    QStringList sizes;
    for (const qint64 unit : {qint64(1), qint64(1) << 10, qint64(1) << 20, qint64(1) << 30, qint64(1) << 40})
        sizes << locale.formattedDataSize(unit == 1 ? 1023 : unit * 1023 + unit / 100 * 99);
    QStringList types;
    if (const QAbstractFileIconProvider* icons = dialog.iconProvider()) {
        for (const char* name : {"x.jpg", "x.jpe", "x.jpeg"}) types << icons->type(QFileInfo(QString::fromLatin1(name)));
        types << icons->type(QFileInfo(QDir::rootPath()));
    }
    QStringList dates;
    for (int month = 1; month <= 12; ++month)
        dates << locale.toString(QDateTime(QDate(2000, month, 28), QTime(23, 58, 58)), QLocale::ShortFormat);

    const QFontMetrics metrics(view->font());
    // The text's margins inside a cell, and a little air between columns.
    const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) +
                        metrics.horizontalAdvance(QStringLiteral("MM"));
    const QStringList* contents[] = {nullptr, &sizes, &types, &dates};
    for (int column = kSize; column < kColumns; ++column)
        header->resizeSection(column, std::max(header->sectionSizeHint(column), Widest(metrics, *contents[column]) + padding));
    new TWidenForColumns(dialog, *view);
}

}  // namespace

bool TOpenDialog::Execute() {
    files_.clear();
    const auto has = [this](TOpenOption option) { return Options.count(option) > 0; };

    // Always the toolkit's own dialog, not a desktop portal's: only this one matches patterns
    // regardless of case everywhere (cameras write IMG_0001.JPG), can carry the read-only check
    // box, and behaves the same for the user as under test.
    QFileDialog dialog(owner_);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The toolkit's multiple selection admits existing files only, so a typed name of a file
    // that does not exist is refused even without ofFileMustExist.
    dialog.setFileMode(has(TOpenOption::ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                       : has(TOpenOption::ofFileMustExist)  ? QFileDialog::ExistingFile
                                                            : QFileDialog::AnyFile);
    if (!Title.isEmpty()) dialog.setWindowTitle(Title);
    // The file-type box names each entry by its description alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(ToolkitNameFilters(Filter));
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setDirectory(InitialDir.isEmpty() ? QFile::decodeName(GetCurrentDir().c_str()) : InitialDir);

    QCheckBox* readOnly = nullptr;
    if (!has(TOpenOption::ofHideReadOnly)) {
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            readOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
            readOnly->setObjectName(QStringLiteral("ReadOnlyCheckBox"));
            readOnly->setChecked(has(TOpenOption::ofReadOnly));
            grid->addWidget(readOnly, grid->rowCount(), 1);
        }
    }
    if (!has(TOpenOption::ofEnableSizing)) {
        dialog.setSizeGripEnabled(false);
        dialog.setFixedSize(dialog.sizeHint());
    }
    GiveDetailColumnsTheirWidth(dialog);

    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (readOnly) {
        if (readOnly->isChecked())
            Options.insert(TOpenOption::ofReadOnly);
        else
            Options.erase(TOpenOption::ofReadOnly);
    }
    if (!accepted) return false;
    files_ = dialog.selectedFiles();
    if (files_.isEmpty()) return false;
    if (!has(TOpenOption::ofNoChangeDir))
        SetCurrentDir(ExtractFilePath(QFile::encodeName(files_.front()).toStdString()));
    return true;
}

}  // namespace kzm
