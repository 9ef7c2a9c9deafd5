#pragma once

#include "commons/network/model/device_upgrade_info.h"
#include "database/device.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QStyledItemDelegate>

class QTableView;

// The phone lists of the two upgrade steps, as models under plain table views.
namespace upgrade_phone_lists {

// The phones of the open SPU in the first step, each with its box ticked when it is chosen.
class ChoiceModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Same phones: only the ticks are repainted.
    void setRows(QList<Device> phones, QSet<QString> chosen);
    const Device& phone(int row) const { return phones_[row]; }
    bool isChosen(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QList<Device> phones_;
    QSet<QString> chosen_;
};

// Paints a row's cells as plain text over a thin line; a cell with a check state gets the kit's box first.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The phones the service listed for a package in the second step: name, days before and after.
class ListedModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(QList<UpgradePhone> phones);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    QList<UpgradePhone> phones_;
};

// A header-less, grid-less table of 45-high rows over a white ground, rows parted by thin lines.
QTableView* rowsView(QAbstractItemModel* model, QWidget* parent = nullptr);

}  // namespace upgrade_phone_lists
