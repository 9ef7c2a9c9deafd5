#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/secret/protected_value.h"
#include "commons/settings.h"
#include "commons/state/state_container.h"
#include "provider/global_data_notifier.h"
#include "support/test_support.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using test_support::runTask;
using test_support::ScopedExecutableDirectory;

namespace {

using Write = std::function<bool()>;

// A settings box of its own in a fresh directory, installed as the client's for the test's lifetime.
class ScopedBox {
  public:
    ScopedBox() : box_(PersistentDataBox::open(QStringLiteral("cache"), dir_.path())) {
        Global::Testing::setPersistentDataBox(box_.get());
    }
    ~ScopedBox() {
        runTask(box_->whenWritten());
        Global::Testing::setPersistentDataBox(nullptr);
    }
    QByteArray fileBytes() {
        runTask(box_->whenWritten());
        QFile file(box_->filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

  private:
    ScopedExecutableDirectory dir_;
    std::unique_ptr<PersistentDataBox> box_;
};

// Two ways of making the same change: the typed accessor and the record's own key.
struct Pair {
    Write typed;
    QString key;
    QVariant value;
};

const QDateTime kNoon = QDateTime(QDate(2026, 3, 1), QTime(12, 0));

}  // namespace

Q_DECLARE_METATYPE(Pair)

class SettingsAccessorsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void init() { protected_value::setKeyDirectoryForTesting(keyDir_.path()); }
    void cleanup() { protected_value::setKeyDirectoryForTesting({}); }

    // What a typed write leaves in the box file is what the keyed write always left there, so files of
    // earlier runs read back unchanged. Tokens and passwords are protected with a fresh nonce each
    // time and are compared by what they read back as instead.
    void typedWritesStoreWhatKeyedWritesStore_data() {
        QTest::addColumn<Pair>("pair");
        using namespace settings;
        auto row = [](const char* name, Write typed, const char* key, QVariant value) {
            QTest::newRow(name) << Pair{std::move(typed), QString::fromLatin1(key), std::move(value)};
        };
        row(
            "quitOnClose", [] { return set(quitOnClose, true); }, "quitOnClose", true);
        row(
            "closeSilently", [] { return set(closeSilently, true); }, "closeSilently", true);
        row(
            "landscapeMode", [] { return set(landscapeMode, true); }, "landscapeMode", true);
        row(
            "zoomLevel", [] { return set(zoomLevel, QStringLiteral("90%")); }, "zoomLevel",
            QStringLiteral("90%"));
        row(
            "videoLevel", [] { return set(videoLevel, qint64(2)); }, "videoLevel", 2);
        row(
            "previewVideoQuality", [] { return set(previewVideoQuality, qint64(1)); }, "previewVideoQuality",
            1);
        row(
            "groupSort", [] { return set(groupSort, DeviceSortOption(DeviceSortOption::nameDesc)); },
            "groupSort", QVariant::fromValue(DeviceSortOption(DeviceSortOption::nameDesc)));
        row(
            "couponTime", [] { return set(previousCouponPopupTime, std::optional(kNoon)); },
            "previousCouponPopupTime", kNoon);
        row(
            "authList add", [] { return add(authList, QStringLiteral("138")); }, "authList",
            QStringLiteral("138"));
        row(
            "expire warnings", [] { return set(expireWarningList, QStringList{QStringLiteral("a&138")}); },
            "expireWarningList", QStringList{QStringLiteral("a&138")});
    }
    void typedWritesStoreWhatKeyedWritesStore() {
        QFETCH(Pair, pair);
        QByteArray typed;
        {
            ScopedBox box;
            QVERIFY(pair.typed());
            QVERIFY(!pair.typed());  // the same value again changes nothing
            typed = box.fileBytes();
        }
        ScopedBox box;
        QVERIFY(Global::setPersistentData(pair.key, pair.value));
        QCOMPARE(typed, box.fileBytes());
    }

    // Signing in as A and then B makes B the active account; forgetting B's token goes back to A.
    void tokensFollowSignInAndSignOut() {
        ScopedBox box;
        QVERIFY(!settings::activeUser());
        QVERIFY(settings::storeUserToken(QStringLiteral("A"), QStringLiteral("t-a")));
        QVERIFY(settings::storeUserToken(QStringLiteral("B"), QStringLiteral("t-b")));
        QCOMPARE(settings::activeUser(), QStringLiteral("B"));
        QCOMPARE(settings::userToken(), QStringLiteral("t-b"));
        QCOMPARE(settings::userToken(QStringLiteral("A")), QStringLiteral("t-a"));
        QCOMPARE(settings::get(settings::loginList),
                 (settings::AccountTexts{{QStringLiteral("A"), QStringLiteral("t-a")},
                                         {QStringLiteral("B"), QStringLiteral("t-b")}}));

        QVERIFY(settings::dropUserToken(QStringLiteral("B")));
        QVERIFY(!settings::dropUserToken(QStringLiteral("B")));
        QCOMPARE(settings::activeUser(), QStringLiteral("A"));
        QVERIFY(!settings::userToken(QStringLiteral("B")));
        QVERIFY(settings::setActiveUserToken(QStringLiteral("t-a2")));
        QCOMPARE(settings::userToken(), QStringLiteral("t-a2"));
    }

    // The zoom factor and the newest-first account list the screens read follow the typed writes.
    void holderRepublishesOnlyRealChanges() {
        ScopedBox box;
        StateContainer container;
        auto& globalData = container.get<GlobalDataNotifier>();
        QSignalSpy spy(&globalData, &NotifierBase::changed);

        globalData.set(settings::zoomLevel, QStringLiteral("150%"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(globalData.state().zoomValue(), 1.5);
        globalData.set(settings::zoomLevel, QStringLiteral("150%"));
        QCOMPARE(spy.count(), 1);

        globalData.update([] { return settings::storeUserToken(QStringLiteral("A"), QStringLiteral("t")); });
        globalData.update([] { return settings::storeUserToken(QStringLiteral("B"), QStringLiteral("t")); });
        QCOMPARE(spy.count(), 3);
        QCOMPARE(globalData.state().userList(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        globalData.update([] { return settings::dropUserToken(QStringLiteral("C")); });
        QCOMPARE(spy.count(), 3);
    }

    // The first settings holder lends its container to the code outside the screens, and takes it
    // back when it goes; a holder of a later scope does not take it over.
    void containerReferenceLivesWithTheFirstSettingsHolder() {
        QVERIFY(!Global::ref);
        {
            StateContainer first;
            first.get<GlobalDataNotifier>();
            QCOMPARE(Global::ref, &first);
            {
                StateContainer second;
                second.get<GlobalDataNotifier>();
                QCOMPARE(Global::ref, &first);
            }
            QCOMPARE(Global::ref, &first);
        }
        QVERIFY(!Global::ref);
    }

  private:
    QTemporaryDir keyDir_;
};

QTEST_GUILESS_MAIN(SettingsAccessorsTest)
#include "settings_accessors_test.moc"
