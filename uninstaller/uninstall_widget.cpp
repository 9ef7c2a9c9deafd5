/*
 * The first screen, asking whether to remove the client and whether to keep the personal data. It
 * paints its background picture and shows the version from admin. Close and Cancel end the process
 * at once through std::exit. Uninstall refuses while the client is running; otherwise it creates
 * one progress screen as its child, hands it the checkbox state, shows it and starts the removal.
 */
#include "uninstall_widget.h"

#include <QPainter>
#include <cstdlib>

#include "admin.h"
#include "mrv_settings.h"
#include "prompt_dialog.h"
#include "startup.h"
#include "style_sheet.h"
#include "ui_uninstall_widget.h"
#include "uninstalling_widget.h"

UninstallWidget::UninstallWidget(QWidget* parent)
    : QWidget(parent),
      ui(new Ui::UninstallWidget),
      background(QStringLiteral(":/resources/image/uninstall_start.png")) {
    ui->setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    applyStyleSheetResource(this, QStringLiteral(":/resources/qss/UninstallWidget.qss"));
    ui->labelVersion->setText(admin::instance()->version);
}

UninstallWidget::~UninstallWidget() {
    delete ui;
}

void UninstallWidget::on_pushButtonClose_clicked() {
    std::exit(0);
}

void UninstallWidget::on_pushButtonCancel_clicked() {
    std::exit(0);
}

void UninstallWidget::on_pushButtonUninstall_clicked() {
    // Only one progress screen is ever made, so any later click returns here.
    if (uninstallingWidget) return;
    // The client may have been started while this screen was open.
    if (MRVSettings::isProcessRunning(admin::instance()->appName + QStringLiteral(".exe"))) {
        PromptDialog::instance()->showMessage(startup::clientRunningText());
        return;
    }
    uninstallingWidget = new UninstallingWidget(this);
    // The flag has to be set before startUninstall, because the worker thread that startUninstall
    // starts reads it.
    uninstallingWidget->setKeepPersonalData(ui->checkBoxSave->isChecked());
    uninstallingWidget->show();
    uninstallingWidget->startUninstall();
}

void UninstallWidget::on_checkBoxSave_stateChanged(int) {}

void UninstallWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(rect(), background);
}
