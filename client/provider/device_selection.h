#pragma once

#include "provider/device_manager_part.h"

// The control selection the toolbar and group control act on, and what the host is told of it.
class DeviceSelection : public DeviceManagerPart {
  public:
    using DeviceManagerPart::DeviceManagerPart;

    QCoro::Task<> selectDevices(QList<Device> devices, bool select, bool close);
    QCoro::Task<> selectNumberDevices(int n);
    QCoro::Task<> unselectDevices();
    QCoro::Task<> invertSelectDevices();
    void updateSelectedDevices(QSet<QString> ids, QSet<QString> cloudIds);

  private:
    // Tells the host the whole selection in display order (cloud ids on zijieyun).
    QCoro::Task<> _sendOrderedSelection(QSet<QString> ids, SupplierLine line, bool sync);
    // The removed ids, then the added ones; each only when there is one.
    QCoro::Task<> _sendChanges(QStringList removed, QStringList added);
};
