#pragma once

#include "commons/network/model/device_upgrade_info.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

// The phones the service lists for a package, as the second upgrade step shows them. Only the answer to the
// newest question is shown, so "确定" never sends phones listed for an earlier package.
class UpgradePhoneQuery : public QObject {
    Q_OBJECT
  public:
    struct Question {
        QStringList ids;
        QString categoryId;
        bool agreed = false;

        bool operator==(const Question&) const = default;
    };
    enum class Phase { loading, failed, ready };

    using QObject::QObject;

    // Asks again only when something of the question changed since the last one.
    void ask(const Question& question);

    Phase phase() const { return phase_; }
    // The listed phones: empty unless the answer was a success holding a list.
    const QList<UpgradePhone>& phones() const { return phones_; }
    QStringList phoneIds() const;

  Q_SIGNALS:
    void changed();

  private:
    QCoro::Task<> fetch(Question question, int generation);

    std::optional<Question> asked_;
    int generation_ = 0;
    Phase phase_ = Phase::loading;
    QList<UpgradePhone> phones_;
};
