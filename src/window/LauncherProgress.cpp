#include "window/LauncherProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QVariantMap>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace kzm {
namespace {

constexpr const char* kObjectPath = "/example/kelzamor/KZMResize/LauncherEntry";
constexpr const char* kInterface = "com.canonical.Unity.LauncherEntry";

// True when the session has a bus of its own: its address is given, or the bus listens at the
// user's runtime folder. Otherwise the bus library would try to start a bus for the X display
// ("autolaunch"), which leaves a bus process behind for nothing.
bool SessionBusIsThere() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

TLauncherProgress::TLauncherProgress(const QString& desktopFileName)
    : appUri_(QStringLiteral("application://") + desktopFileName + QStringLiteral(".desktop")) {
    connected_ = SessionBusIsThere() && QDBusConnection::sessionBus().isConnected();
}

TLauncherProgress::~TLauncherProgress() { Clear(); }

void TLauncherProgress::Show(double fraction) {
    const int thousandths = static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 1000));
    if (shown_ && thousandths == shownThousandths_) return;
    shown_ = true;
    shownThousandths_ = thousandths;
    Send(thousandths / 1000.0, true);
}

void TLauncherProgress::Clear() {
    if (!shown_) return;
    shown_ = false;
    shownThousandths_ = -1;
    Send(0.0, false);
}

void TLauncherProgress::Send(double progress, bool visible) {
    if (!connected_) return;
    QDBusMessage signal =
        QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QString::fromLatin1(kInterface), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress"), progress);
    properties.insert(QStringLiteral("progress-visible"), visible);
    signal << appUri_ << properties;
    // A bus that has gone away loses the signal; the batch goes on.
    QDBusConnection::sessionBus().send(signal);
}

}  // namespace kzm
