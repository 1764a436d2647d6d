#include "window/OpenDialog.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>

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
