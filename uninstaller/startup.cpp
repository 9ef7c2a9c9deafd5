#include "startup.h"

#include <QCoreApplication>
#include <QSharedMemory>

#include "admin.h"
#include "mrv_settings.h"
#include "prompt_dialog.h"

bool checkSingleInstance() {
    // Held for the life of the process so that later copies find the segment, and released when the
    // process ends: on Unix a segment nobody detaches from stays behind.
    static QSharedMemory segment;
    if (segment.isAttached()) return true;
    segment.setKey(QCoreApplication::applicationName());
    // Attaching and detaching clears a segment left behind by a copy that crashed (on Unix the last detach
    // destroys it); a running copy stays attached, so its segment stays.
    if (segment.attach(QSharedMemory::ReadOnly)) segment.detach();
    return segment.create(1, QSharedMemory::ReadWrite);
}

namespace startup {

QString alreadyRunningText() {
    return QStringLiteral("卸载Tellura云手机程序已运行！");
}

QString clientRunningText() {
    return QStringLiteral("Tellura云手机程序正在运行，请退出后再卸载！");
}

QString unusableLauncherValuesText() {
    return QStringLiteral("卸载信息不完整，无法卸载Tellura云手机程序！");
}

int checkStartUp() {
    if (!checkSingleInstance()) {
        PromptDialog::instance()->showMessage(alreadyRunningText());
        return kAlreadyRunning;
    }
    const admin* values = admin::instance();
    if (!values->hasUsableLauncherValues()) {
        PromptDialog::instance()->showMessage(unusableLauncherValuesText());
        return kUnusableLauncherValues;
    }
    if (MRVSettings::isProcessRunning(values->appName + QStringLiteral(".exe"))) {
        PromptDialog::instance()->showMessage(clientRunningText());
        return kClientRunning;
    }
    return 0;
}

}  // namespace startup
