// The Find command of the main window.
#include <QFile>

#include "platform/FileSystem.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/MessageBoxes.h"
#include "window/OpenDialog.h"

namespace kzm {

void TForm1::Button1Click(QObject*) {
    // Made for this click and gone at its end. The working directory is read now, not at
    // start-up: after a selection the dialog has moved it to the folder the files came from, so
    // the next Find opens there.
    TOpenDialog dialog(this);
    dialog.InitialDir = QFile::decodeName(GetCurrentDir().c_str());
    // Replaces the defaults: the read-only box shows (its state is not used), the dialog cannot
    // be resized.
    dialog.Options = {TOpenOption::ofAllowMultiSelect};
    // JPEG files come first, as they always have; phones' HEIC photographs and AVIF ones can be
    // chosen in the entries after them.
    dialog.Filter = QStringLiteral(
        "JPEG files|*.jpg;*.jpe;*.jpeg"
        "|HEIF and AVIF photographs|*.heic;*.heif;*.hif;*.avif"
        "|All photographs|*.jpg;*.jpe;*.jpeg;*.heic;*.heif;*.hif;*.avif");
    if (!dialog.Execute()) {
        ShowInformationBox(QStringLiteral("Find was cancelled"));
        return;
    }
    // Nothing is compared with the list: a photograph chosen again is listed again.
    for (const QString& path : dialog.Files()) Memo1->Lines().Add(path);
}

}  // namespace kzm
