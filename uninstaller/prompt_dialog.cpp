/*
 * Keeps one shared message dialog. instance() creates it on first use. showMessage sets the text
 * and blocks in exec() until a button closes it. Geometry and font sizes are given in
 * design-screen coordinates through setWidgetProperty. They are applied again whenever
 * DesktopResize reports a new ratio. Because the window is frameless and translucent, it paints
 * its own rounded white frame and moves with left-button drags.
 */
#include "prompt_dialog.h"

#include <QMouseEvent>
#include <QPainter>

#include "modules/resizeHelper/desktop_resize.h"
#include "modules/resizeHelper/resize_helper.h"
#include "style_sheet.h"
#include "ui_prompt_dialog.h"
#include "uninstaller_palette.h"

namespace {

// Created by the first instance() call and never deleted.
PromptDialog* g_promptDialog = nullptr;
const QSize kNoIcon(-1, -1);

}  // namespace

PromptDialog* PromptDialog::instance() {
    if (!g_promptDialog) g_promptDialog = new PromptDialog(nullptr);
    return g_promptDialog;
}

PromptDialog::PromptDialog(QWidget* parent) : QDialog(parent), ui(new Ui::PromptDialog) {
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    // The dialog's own rectangle on the design screen; the children below are placed inside it.
    setWidgetProperty(this, QRect(782, 356, 380, 210), 16, kNoIcon);
    connect(DesktopResize::instance(), &DesktopResize::signal_desktopRatioChanged, this,
            &PromptDialog::slot_desktopRatioChanged);
    applyStyleSheetResource(this, QStringLiteral(":/resources/qss/PromptDialog.qss"));
    applyDesignValues();
    new ResizeHelper(this);
}

PromptDialog::~PromptDialog() {
    delete ui;
}

void PromptDialog::applyDesignValues() {
    setWidgetProperty(ui->labelTitle, QRect(1, 1, 378, 40), 16, kNoIcon);
    setWidgetProperty(ui->labelText, QRect(0, 78, 380, 20), 14, kNoIcon);
    setWidgetProperty(ui->pushBt_Close, QRect(350, 10, 20, 20), 14, kNoIcon);
    setWidgetProperty(ui->pushButtonOk, QRect(150, 144, 88, 32), 14, kNoIcon);
    applyFontRatio(this);
}

void PromptDialog::showMessage(const QString& text) {
    ui->labelText->setText(text);
    exec();
}

void PromptDialog::on_pushBt_Close_clicked() {
    // Closing the shared dialog ends the exec() in showMessage.
    instance()->close();
}

void PromptDialog::on_pushButtonOk_clicked() {
    instance()->close();
}

void PromptDialog::slot_desktopRatioChanged(qreal, qreal) {
    // The outer rectangle is applied first, then the children inside it.
    setWidgetProperty(this, QRect(782, 356, 380, 210), 16, kNoIcon);
    applyDesignValues();
}

void PromptDialog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) dragging = true;
    // The offset is stored on any button press, but only a left press starts a drag; any release
    // ends it.
    dragOffset = event->globalPos() - pos();
    QDialog::mousePressEvent(event);
}

void PromptDialog::mouseReleaseEvent(QMouseEvent* event) {
    dragging = false;
    QDialog::mouseReleaseEvent(event);
}

void PromptDialog::mouseMoveEvent(QMouseEvent* event) {
    // Keeps the pointer on the same spot of the dialog. A press at (900,400) with the dialog at
    // (782,356) stores (118,44); moving to (1000,500) puts the dialog at (882,456).
    if (dragging) move(event->globalPos() - dragOffset);
    QDialog::mouseMoveEvent(event);
}

void PromptDialog::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(uninstaller_palette::frame, 1));
    painter.setBrush(uninstaller_palette::white);
    // Radii of 6 pixels, not a percentage of the size.
    painter.drawRoundedRect(QRect(0, 0, width(), height()), 6, 6, Qt::AbsoluteSize);
    QWidget::paintEvent(event);
}
