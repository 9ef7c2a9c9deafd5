#pragma once

#include "commons/native/file_channel.h"
#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;
class LumoTextButton;
class TransferDataNotifier;

// One running upload: its name, how far it is and a bar, and a cross that drops it from the list (the
// native upload goes on regardless).
class UploadProgressItem : public QWidget {
    Q_OBJECT
  public:
    UploadProgressItem(FileChannel task, TransferDataNotifier& transfers, QWidget* parent = nullptr);

    const FileChannel& task() const { return task_; }
    QString progressText() const { return text_; }
    double fraction() const { return fraction_; }
    // Every byte of every part has gone up.
    bool isComplete() const { return complete_; }
    QAbstractButton* cancelButton() const { return cancel_; }

    // Reads the task's parts again from the transfer state.
    void refresh();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    FileChannel task_;
    QPointer<TransferDataNotifier> transfers_;
    QAbstractButton* cancel_;
    QString text_ = QStringLiteral("0.00%");
    double fraction_ = 0;
    bool complete_ = false;
};

// The running uploads of the transfer state, one row per task; it closes by its cross, by "关闭", or by
// itself as soon as any listed task has all its bytes transferred.
class FileUploadProcessDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("uploadingFileDialog");

    explicit FileUploadProcessDialog(QWidget* parent = nullptr);

    // Opens it under its tag, not waiting for it to close.
    static void open(bool clickMaskDismiss = false);

    QList<UploadProgressItem*> items() const;
    LumoTextButton* closeTextButton() const { return closeText_; }

  private:
    void rebuild();

    QPointer<TransferDataNotifier> transfers_;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    LumoTextButton* closeText_ = nullptr;
    bool closing_ = false;
};
