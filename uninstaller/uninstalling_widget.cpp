/*
 * Runs the removal and shows its progress. startUninstall first steps the bar up to 99% on the GUI
 * thread, then starts uninstallWork on a worker thread. uninstallWork removes the uninstall
 * registry entry, the shortcuts and the version folder, optionally moving the settings box to
 * root/Temp first, then emits signal_UninstallOk. The queued connection delivers that signal to
 * slots_UninstallOk on the GUI thread, which stores the keep-data choice and sets 100%. That
 * switches the screen to finished, so finish() can open the web page and delete the program.
 */
#include "uninstalling_widget.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "admin.h"
#include "mrv_settings.h"
#include "platform/known_folders.h"
#include "platform/shell.h"
#include "platform/thread.h"
#include "style_sheet.h"
#include "ui_uninstalling_widget.h"
#include "uninstaller_settings.h"

namespace {

// File name of the settings box that is searched for and retained.
const QString kSettingsBox = QStringLiteral("cache.hive");

// A free name for the older of two retained settings boxes, so that neither is lost.
QString backupName(const QString& retainedDir) {
    QString candidate = retainedDir + QStringLiteral("/cache.hive.bak");
    // Also skips dangling links, for which exists() is false. If cache.hive.bak is taken, the next
    // tries are cache.hive.bak2, then cache.hive.bak3.
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = retainedDir + QStringLiteral("/cache.hive.bak%1").arg(n);
    return candidate;
}

}  // namespace

UninstallingWidget::UninstallingWidget(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::UninstallingWidget),
      processPicture(QStringLiteral(":/resources/image/uninstall_process.png")),
      endPicture(QStringLiteral(":/resources/image/uninstall_end.png")) {
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    applyStyleSheetResource(this, QStringLiteral(":/resources/qss/UninstallingWidget.qss"));
    ui->labelVersion->setText(admin::instance()->version);
    ui->pushButtonFinished->hide();
    // Queued, so the slot runs on this widget's thread even when the worker emits.
    connect(this, &UninstallingWidget::signal_UninstallOk, this, &UninstallingWidget::slots_UninstallOk,
            Qt::QueuedConnection);
}

UninstallingWidget::~UninstallingWidget() {
    delete ui;
}

void UninstallingWidget::setProgress(qint64 done, qint64 total) {
    // Nothing to count yet reads as nothing done, not as a division by zero.
    const qint64 percent = total > 0 ? done * 100 / total : 0;
    qDebug() << "intRead" << done;
    qDebug() << "perRead" << percent;
    // startUninstall sets the maximum to 0, so each call restores 100 first.
    ui->progressBarUninstall->setMaximum(100);
    ui->progressBarUninstall->setValue(static_cast<int>(percent));
    // For example, done 51 of 100 gives 51%. Only setProgress(100, 100) from slots_UninstallOk
    // reaches 100, because the opening steps stop at 99.
    if (percent != 100) {
        ui->labelUninstalling->setText(QStringLiteral("卸载中..."));
        ui->labelPercent->setText(QStringLiteral("完成%1%").arg(percent));
    } else {
        // finished selects endPicture in paintEvent and lets finish() proceed.
        finished = true;
        update();
        ui->pushButtonFinished->show();
        ui->progressBarUninstall->hide();
        ui->labelUninstalling->hide();
        ui->labelPercent->hide();
    }
    QThread::msleep(2);
}

void UninstallingWidget::setKeepPersonalData(bool keep) {
    keepPersonalData = keep;
}

void UninstallingWidget::delayMs(int ms) {
    MRVSettings::delayMs(ms);
}

void UninstallingWidget::startUninstall() {
    finished = false;
    ui->progressBarUninstall->setMaximum(0);
    ui->progressBarUninstall->setValue(0);
    // Fifty steps (1, 3, …, 99), each followed by a 20 ms delay.
    for (int n = 1; n <= 99; n += 2) {
        setProgress(n, 100);
        delayMs(20);
    }
    // The worker uses this, so the widget must stay alive until the signal is emitted.
    platform::startThread([this] { uninstallWork(); });
}

void UninstallingWidget::uninstallWork() {
    const admin* values = admin::instance();
    // Empty or path-like launcher values would name far more than the client's own things.
    if (!values->hasUsableLauncherValues()) {
        qDebug() << "UninstallingWidget: launcher values unusable, nothing removed";
        Q_EMIT signal_UninstallOk();
        return;
    }
    MRVSettings::removeRegistryKey(MRVSettings::uninstallEntryKey(values->appName));

    const QString shortcutName = values->productName + QStringLiteral(".lnk");
    QFile::remove(platform::desktopFolder() + QLatin1Char('/') + shortcutName);
    QString programs = MRVSettings::commonProgramsDir();
    // Falls back to the user's programs folder when the common one is empty.
    if (programs.isEmpty()) programs = platform::userProgramsFolder();
    const QString startMenu = programs + QLatin1Char('/') + values->productName;
    QFile::remove(startMenu + QLatin1Char('/') + shortcutName);
    QFile::remove(startMenu + QStringLiteral("/卸载") + shortcutName);

    QDir rootDir(values->appDir);
    rootDir.cdUp();
    const QString root = rootDir.path();
    // For example, appDir "D:/P/C/x" and version "V" give root "D:/P/C" and installDir "D:/P/C/V".
    const QString installDir = root + QLatin1Char('/') + values->version;

    QString keptInPlace;
    if (keepPersonalData) {
        QString found;
        MRVSettings::findFileDir(installDir, kSettingsBox, found);
        // The box beside the client's executable is the one in use, whatever its attributes.
        QString source = installDir + QLatin1Char('/') + kSettingsBox;
        // found is used as the folder that holds the box.
        if (!QFileInfo::exists(source) && !found.isEmpty()) source = found + QLatin1Char('/') + kSettingsBox;
        if (QFileInfo::exists(source)) {
            // If the move fails, the box's own path goes to removeDirRecursively as keptInPlace;
            // otherwise that argument stays empty.
            if (!retainSettingsBox(source, root + QStringLiteral("/Temp"))) keptInPlace = source;
            QThread::msleep(50);
        }
    }
    // Runs whether or not the data is kept.
    MRVSettings::removeDirRecursively(installDir, keptInPlace);
    Q_EMIT signal_UninstallOk();
}

bool UninstallingWidget::retainSettingsBox(const QString& source, const QString& retainedDir) {
    // A folder that cannot be made leaves the box in place.
    if (!QDir().mkpath(retainedDir)) return false;
    const QString target = retainedDir + QLatin1Char('/') + kSettingsBox;
    if (QFileInfo::exists(target)) {
        // Kept from an earlier uninstall: the newer box stays as cache.hive, the older one as a backup.
        if (QFileInfo(source).lastModified() < QFileInfo(target).lastModified())
            return QFile::rename(source, backupName(retainedDir));
        if (!QFile::rename(target, backupName(retainedDir))) return false;
    }
    return QFile::rename(source, target);
}

void UninstallingWidget::slots_UninstallOk() {
    const admin* values = admin::instance();
    // Matches the worker's early return: the flag ("1" keep, "0" not) is written only for usable
    // launcher values.
    if (values->hasUsableLauncherValues())
        MRVSettings::setUserData(values->appName,
                                 keepPersonalData ? QStringLiteral("1") : QStringLiteral("0"));
    setProgress(100, 100);
}

void UninstallingWidget::on_pushButtonClose_clicked() {
    finish();
}

void UninstallingWidget::on_pushButtonFinished_clicked() {
    finish();
}

void UninstallingWidget::finish() {
    // The pause below processes events, so a second click must not start the finish again.
    if (!finished || finishing) return;
    finishing = true;
    delayMs(200);
    const QString address = QString::fromLatin1(uninstaller_settings::kMobilePageUrl);
    if (!platform::openUrl(QUrl(address))) {
        QMessageBox::warning(this, QStringLiteral("提示"),
                             QStringLiteral("打开链接") + address + QStringLiteral("失败！"),
                             QMessageBox::Ok);
    }
    // When deleteSelf returns true, the shell restart and the exit below are skipped.
    if (MRVSettings::deleteSelf(admin::instance()->pathName, admin::instance()->appDir)) return;
    platform::startDetachedCommand(QStringLiteral("taskkill /f /im explorer.exe && start explorer.exe"));
    // Exits 1.5 s after starting the detached command that restarts the shell.
    QTimer::singleShot(1500, this, [] { QCoreApplication::exit(0); });
}

void UninstallingWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), finished ? endPicture : processPicture);
}
