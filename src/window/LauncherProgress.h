#pragma once
// A batch's progress shown where Linux desktops show a program's progress: on its task-bar button
// or dock icon (KDE Plasma's task manager, Ubuntu's dock and others). The program announces it
// with the com.canonical.Unity.LauncherEntry "Update" signal on the session bus, for its desktop
// entry; the window's own status line keeps its fixed texts.
#include <QString>

namespace kzm {

class TLauncherProgress {
public:
    // Speaks for the installed desktop entry of that name ("NAME.desktop").
    explicit TLauncherProgress(const QString& desktopFileName);
    // Clears the progress if it was shown, however the batch ended (at its end or by an exception).
    ~TLauncherProgress();
    TLauncherProgress(const TLauncherProgress&) = delete;
    TLauncherProgress& operator=(const TLauncherProgress&) = delete;

    // Shows the fraction done (clamped to 0 .. 1). A signal goes out only when the shown value
    // changes by a thousandth or more, so a long batch does not flood the bus.
    void Show(double fraction);
    // Takes the progress away again; nothing when it is not shown.
    void Clear();

    // False when there is no session bus to speak to; then nothing is sent and nothing fails.
    bool Connected() const { return connected_; }

private:
    void Send(double progress, bool visible);

    QString appUri_;
    bool connected_ = false;
    bool shown_ = false;
    int shownThousandths_ = -1;
};

}  // namespace kzm
