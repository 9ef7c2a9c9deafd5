#pragma once

#include "screen/account/account_links.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <initializer_list>

class LumoCheckbox;
class QHBoxLayout;

// The agreement line of the login and registration pages: a tick box before the linked names of the
// agreements, unticked at first.
class AgreementLine : public QWidget {
  public:
    enum class Placement { centred, leading };

    AgreementLine(std::initializer_list<account_links::Piece> pieces, Placement placement,
                  QWidget* parent = nullptr);

    bool agreed() const { return agreed_; }
    void setAgreed(bool agreed);
    // True when the box is ticked, or when the user agrees in the confirmation dialog, which ticks it.
    QCoro::Task<bool> confirm();

  private:
    QHBoxLayout* layout_ = nullptr;
    LumoCheckbox* box_ = nullptr;
    int boxIndex_ = 0;
    bool agreed_ = false;
};
