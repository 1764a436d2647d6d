// The Resize command of the main window.
#include <QFile>
#include <optional>
#include <string>
#include <vector>

#include "platform/Processors.h"
#include "processing/JpegSettings.h"
#include "processing/PhotographReadAhead.h"
#include "processing/ResizeJob.h"
#include "window/BusyWindow.h"
#include "window/LauncherProgress.h"
#include "window/MainForm.h"
#include "window/Memo.h"
#include "window/MessageBoxes.h"
#include "window/ProgramIdentity.h"
#include "window/StatusBar.h"

namespace kzm {

void TForm1::Button2Click(QObject*) {
    if (Memo1->Lines().Count() < 1) {
        ShowInformationBox(QStringLiteral("No photographs selected for processing."));
        return;
    }
    // Nothing can change the list while the batch runs, so its lines are read once, here.
    const int count = Memo1->Lines().Count();
    std::vector<std::string> paths;
    paths.reserve(count);
    for (int line = 0; line < count; ++line) paths.push_back(QFile::encodeName(Memo1->Lines()[line]).toStdString());

    // The batch is what a plain loop of ResizePhotograph over the lines would do, on every
    // processor: reader threads make the copies a few lines ahead, each in a file that has no name
    // yet, and this thread takes them in list order and, for each line, gives the copy its name and
    // then updates the status line. Meanwhile the window is painted but takes no input. A failure to
    // save leaves as an exception, ending the batch at its line: what was made ahead is dropped
    // (files without a name vanish) and the readers have ended before it leaves; the application's
    // dispatch then shows it.
    {
        // The desktop's progress for the program (its task-bar button or dock icon), from 0 to the
        // whole batch; it goes away when the batch ends, however it ends.
        TLauncherProgress progress(QString::fromLatin1(kDesktopFileName));
        progress.Show(0);
        TBusyWindow busy(*this);
        // Decoded as the window's pictures are, for the screen the program started on.
        TPhotographReadAhead ahead(std::move(paths), kTargetHeight, DefaultJPEGSettings.Decoding(),
                                   ResizeThreads ? ResizeThreads : AvailableProcessors(), [&busy] { busy.Wake(); });
        for (int line = 0; line < count; ++line) {
            std::optional<TReducedCopy> copy;
            // Until the first line is done the window shows what it showed at the click, with no
            // turn of the event loop, so that the status line's first paint in a batch is its first
            // "Resizing - please wait...". From then on the window has a turn at every line.
            if (line == 0)
                copy = ahead.WaitAndTakeNext();
            else
                busy.WaitUntil([&] { return (copy = ahead.TakeNext()).has_value(); });
            // The outcome (written, passed over) is not told to the user.
            (void)NameReducedCopy(*copy);
            ahead.SavedTaken();
            StatusBar1->SetSimpleText(QStringLiteral("Resizing - please wait..."));
            progress.Show(static_cast<double>(line + 1) / count);
        }
    }
    StatusBar1->SetSimpleText(QStringLiteral("Resizing complete"));
    ShowInformationBox(QStringLiteral("Resizing complete"));
}

}  // namespace kzm
