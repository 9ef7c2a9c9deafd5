#pragma once

#include "commons/json/json_kind.h"
#include "commons/state/plug_point.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class CaptchaController;
class ExchangeDevicesTree;
class LumoLocalCaptcha;
class LumoTextButton;
class MemoryRecordSource;
class NormalLumoTextField;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class RecordTableView;
class StateContainer;

// The content of one tab of the exchange-code page: 0 codes for new phones, 1 codes that renew ticked
// phones, 2 the codes already exchanged. Built when its tab is chosen and dropped when another is.
class ExchangeCodePanel : public QWidget {
    Q_OBJECT
  public:
    ExchangeCodePanel(StateContainer& container, int index, QWidget* parent = nullptr);

    int index() const { return index_; }
    // The codes of the editor: its non-blank lines as typed, in order.
    const QStringList& codes() const { return codes_; }

    // Tabs 0 and 1.
    QPlainTextEdit* editor() const { return editor_; }
    NormalLumoTextField* answerField() const { return answer_; }
    LumoLocalCaptcha* captcha() const { return captcha_; }
    CaptchaController* captchaController() const { return captchaController_; }
    LumoTextButton* submitButton() const { return submit_; }
    // Tab 1.
    ExchangeDevicesTree* tree() const { return tree_; }
    // Tab 2.
    RecordTableView* records() const { return records_; }
    // The exchanged records as the service sent them.
    QList<Json> recordRows() const;

    // The submit action of tabs 0 and 1.
    QCoro::Task<> _exchange();
    // Loads the exchanged records of tab 2.
    QCoro::Task<> _exchangedRecord();

  Q_SIGNALS:
    // A submission or a load has run to its end.
    void finished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildCodeColumn();
    QWidget* buildInstructionsRow();
    void buildRecords();
    QCoro::Task<> _renew(QStringList codes);
    QCoro::Task<> _buyNew(QStringList codes);

    StateContainer& container_;
    int index_;
    QStringList codes_;
    QString answerText_;
    QPlainTextEdit* editor_ = nullptr;
    NormalLumoTextField* answer_ = nullptr;
    CaptchaController* captchaController_ = nullptr;
    LumoLocalCaptcha* captcha_ = nullptr;
    LumoTextButton* submit_ = nullptr;
    ExchangeDevicesTree* tree_ = nullptr;
    MemoryRecordSource* recordSource_ = nullptr;
    RecordTableView* records_ = nullptr;
};

// The exchange-code page: the tab bar "新机兑换", "续费兑换", "已兑换记录" over the chosen tab's content.
// The page keeps its tab while its host shows something else.
class ExchangeCodePage : public QWidget {
    Q_OBJECT
  public:
    static const QStringList& tabLabels();

    explicit ExchangeCodePage(StateContainer& container, QWidget* parent = nullptr);

    int currentIndex() const { return current_; }
    QList<QPushButton*> tabs() const { return tabs_; }
    ExchangeCodePanel* panel() const { return panel_; }
    void setCurrentIndex(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    StateContainer& container_;
    int current_ = 0;
    QList<QPushButton*> tabs_;
    QWidget* content_ = nullptr;
    QPointer<ExchangeCodePanel> panel_;
};

// Home page 5: the exchange-code page on a light grey ground.
class ExchangeCodeScreen : public QWidget {
    Q_OBJECT
  public:
    explicit ExchangeCodeScreen(StateContainer& container, QWidget* parent = nullptr);
    ExchangeCodePage* page() const { return page_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ExchangeCodePage* page_;
};

namespace exchange_code_screen {

// Builds the exchange-code page into home page 5 while the handle is kept.
Registration install(StateContainer& container);

}  // namespace exchange_code_screen
