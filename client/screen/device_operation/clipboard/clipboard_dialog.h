#pragma once

#include "commons/widgets/lumo_dialog_box.h"

#include <QCoro/QCoroTask>
#include <QStringList>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// What the service recorded of the phones' clipboards: texts to copy on one tab, files to download on the
// other. Each tab change loads the history again.
class ClipboardDialog : public LumoDialogBox {
    Q_OBJECT
  public:
    // Only to close itself; the opener does not address it.
    static inline const QString tag = QStringLiteral("clipboardDialog");

    explicit ClipboardDialog(QStringList ids, QWidget* parent = nullptr);
    // Not awaited; a click outside closes it.
    static void open(QStringList ids);

    // "yyyy-MM-dd HH:mm:ss" in local time; a time without zone stays as it is.
    static QString localTimeText(const QString& createTime);

    QPushButton* tab(int index) const { return tabs_[index]; }
    int activeTab() const { return active_; }
    QTableWidget* table() const { return table_; }
    QLabel* errorLabel() const { return error_; }
    // The copy or download button of a row.
    QPushButton* actionButton(int row) const;
    bool isLoading() const { return loading_; }

    // The window less 80 on every side, kept between 900 × 600 and 1200 × 800.
    QSize sizeHint() const override;

    void _refresh(int index);

  Q_SIGNALS:
    void loaded();

  private:
    QCoro::Task<> _load();

    QStringList ids_;
    int active_ = 0;
    int generation_ = 0;
    bool loading_ = false;
    QPushButton* tabs_[2] = {nullptr, nullptr};
    QStackedWidget* stack_ = nullptr;
    QTableWidget* table_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* error_ = nullptr;
};
