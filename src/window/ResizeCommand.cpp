// The Resize command of the main window.
#include <QFile>

#include "processing/ResizeJob.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/MessageBoxes.h"
#include "window/StatusBar.h"

namespace kzm {
void TForm1::Button2Click(QObject*) {
    if (Memo1->Lines().Count() < 1) {
        ShowInformationBox(QStringLiteral("No photographs selected for processing."));
        return;
    }
    // The whole batch runs inside this click with no turn of the event loop; the status bar
    // repaints itself each time its text changes. A failure leaves as an exception, ending the
    // batch at its line, and the application's dispatch shows it.
    {
        const TBusyWhile busy(*this);
        const int count = Memo1->Lines().Count();
        for (int line = 0; line < count; ++line) {
            // The outcome (written, passed over) is not told to the user.
            (void)ResizePhotograph(QFile::encodeName(Memo1->Lines()[line]).toStdString(), kTargetHeight);
            StatusBar1->SetSimpleText(QStringLiteral("Resizing - please wait..."));
        }
    }
    StatusBar1->SetSimpleText(QStringLiteral("Resizing complete"));
    ShowInformationBox(QStringLiteral("Resizing complete"));
}

}  // namespace kzm
