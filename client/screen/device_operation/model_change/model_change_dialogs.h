#pragma once

#include "commons/network/model/device_brand_response.h"
#include "provider/supplier_line.h"
#include "screen/commons/operation_dialog.h"

#include <QList>
#include <QStringList>

#include <memory>

class QFrame;
class QRandomGenerator;
class QScrollArea;
class QVBoxLayout;
class LumoCircleCheckbox;

namespace model_change {

// The operable phones of the control selection in the preview area's order, as ids and, in step, cloud
// ids (the zebyun line addresses phones by cloud id).
struct OperableSelection {
    QStringList ids;
    QStringList cloudIds;
    bool isEmpty() const { return ids.isEmpty(); }
};
OperableSelection operableSelection(StateContainer& container);

// What the custom model change of the active line identifies a model by, and shows it as.
QString modelIdentity(const MobileBrandList& model, SupplierLine line);
std::optional<QString> modelLabel(const MobileBrandList& model, SupplierLine line);

// The custom model change as the tile menu and the toolbar start it: the operable selection, the brand
// list of the active line under the loading overlay, then the custom dialog (not awaited). An empty
// selection or a failed brand list is told as a toast and opens nothing.
QCoro::Task<> launch(StateContainer& container);

}  // namespace model_change

// Gives the operable phones of the control selection a model drawn at random; stays open after a failure.
class DeviceBatchRandomConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceBatchRandomConfirmationDialog");
    // `random` draws the zebyun model; without it every draw is seeded afresh.
    DeviceBatchRandomConfirmationDialog(StateContainer& container, std::shared_ptr<QRandomGenerator> random,
                                        QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container,
                                                     std::shared_ptr<QRandomGenerator> random = nullptr);
    QCoro::Task<> _confirm();

  private:
    std::shared_ptr<QRandomGenerator> random_;
};

// Lists the line's brands as folding cards and changes the phones it was opened with to the chosen model.
// The choice lives in the device-manager state; it is cleared when the dialog opens.
class DeviceBatchCustomConfirmationDialog : public OperationDialog {
    Q_OBJECT
  public:
    static inline const QString tag = QStringLiteral("deviceBatchCustomConfirmationDialog");
    static inline const QString successText = QStringLiteral("操作成功,云机即将重启！");
    DeviceBatchCustomConfirmationDialog(StateContainer& container, DeviceBrandResponse brands,
                                        QStringList phones, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<QVariant>> show(StateContainer& container, DeviceBrandResponse brands,
                                                     QStringList phones);

    struct Card {
        QFrame* frame = nullptr;
        QWidget* header = nullptr;
        QAbstractButton* arrow = nullptr;
        QWidget* list = nullptr;
        QList<QWidget*> rows;
        QList<LumoCircleCheckbox*> radios;
    };
    const QList<Card>& cards() const { return cards_; }
    bool isUnfolded(int group) const;
    // The index of the group holding the chosen model, -1 before a choice.
    int chosenGroup() const { return chosenGroup_; }
    void _toggle(int group);
    void _choose(int group, int model);
    void _confirm();

  private:
    void _refresh();
    QCoro::Task<> _send(MobileBrandList model);

    DeviceBrandResponse brands_;
    QStringList phones_;
    SupplierLine line_;
    QList<bool> unfolded_;
    int lastToggled_ = 0;
    int chosenGroup_ = -1;
    QList<Card> cards_;
    bool sending_ = false;
};
