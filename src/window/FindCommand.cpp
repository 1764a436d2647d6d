// The Find command of the main window.
#include <QFile>
#include <QStringList>

#include "platform/FileSystem.h"
#include "platform/PhotographFormat.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/MessageBoxes.h"
#include "window/OpenDialog.h"

namespace kzm {
namespace {

// The dialog's file types as "description|pattern;pattern|description|...", made from the table of
// photograph files.
QString FindFilter() {
    QString filter;
    QStringList all;
    for (const TPhotographFiles& group : PhotographFileGroups()) {
        QStringList patterns;
        for (const std::string_view extension : group.extensions)
            patterns << QStringLiteral("*.") + QString::fromLatin1(extension.data(), static_cast<qsizetype>(extension.size()));
        if (!filter.isEmpty()) filter += QLatin1Char('|');
        filter += QString::fromLatin1(group.description.data(), static_cast<qsizetype>(group.description.size())) +
                  QLatin1Char('|') + patterns.join(QLatin1Char(';'));
        all << patterns;
    }
    filter += QLatin1Char('|') +
              QString::fromLatin1(kAllPhotographsDescription.data(), static_cast<qsizetype>(kAllPhotographsDescription.size())) +
              QLatin1Char('|') + all.join(QLatin1Char(';'));
    return filter;
}

}  // namespace

void TForm1::Button1Click(QObject*) {
    // Made for this click and gone at its end. The working directory is read now, not at
    // start-up: after a selection the dialog has moved it to the folder the files came from, so
    // the next Find opens there.
    TOpenDialog dialog(this);
    dialog.InitialDir = QFile::decodeName(GetCurrentDir().c_str());
    // Replaces the defaults: the read-only box shows (its state is not used), the dialog cannot
    // be resized.
    dialog.Options = {TOpenOption::ofAllowMultiSelect};
    // A file type for each group of photographs, JPEG files first, as they always have been, and
    // one for them all.
    dialog.Filter = FindFilter();
    if (!dialog.Execute()) {
        ShowInformationBox(QStringLiteral("Find was cancelled"));
        return;
    }
    // Nothing is compared with the list: a photograph chosen again is listed again.
    for (const QString& path : dialog.Files()) Memo1->Lines().Add(path);
}

}  // namespace kzm
