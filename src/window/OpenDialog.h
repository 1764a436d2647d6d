#pragma once
// The file-open dialog, made for one use: settings, Execute, then the chosen files.
#include <QString>
#include <QStringList>
#include <set>

class QWidget;

namespace kzm {

enum class TOpenOption {
    ofReadOnly,          // the read-only check box is ticked (in and out)
    ofHideReadOnly,      // no read-only check box
    ofNoChangeDir,       // leave the working directory where it was
    ofAllowMultiSelect,  // several files may be chosen at once
    ofFileMustExist,     // a typed name must name an existing file
    ofEnableSizing,      // the dialog can be resized
};
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog {
public:
    explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

    // Folder the dialog starts in; empty: the working directory.
    QString InitialDir;
    TOpenOptions Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
    // "Description|pattern;pattern|Description|pattern...": one file-type entry per pair, the
    // first one selected. Patterns match names regardless of case.
    QString Filter;
    // Empty: the toolkit's own title.
    QString Title;

    // Runs the dialog modally. True when files were chosen; their full paths are then in Files,
    // in the dialog's order, and (unless ofNoChangeDir) the working directory has moved to their
    // folder. False when the dialog was cancelled, closed or failed.
    bool Execute();
    const QStringList& Files() const { return files_; }

private:
    QWidget* owner_;
    QStringList files_;
};

// "JPEG files|*.jpg;*.jpe" as the toolkit writes its name filters: "JPEG files (*.jpg *.jpe)".
QStringList ToolkitNameFilters(const QString& filter);

}  // namespace kzm
