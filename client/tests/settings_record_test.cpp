/*
 * Drives the global persistent-data accessors, Global::setPersistentData and
 * Global::getPersistentData, through scripted sequences of calls and checks each result against a
 * table. Each data row gives an optional signed-in account and a list of Call records. accessors()
 * opens a box with no record in a scratch directory, installs it globally, plugs the account into
 * a state container when one is given, and replays the calls in order. A set is checked twice: for
 * the change flag it returns, and for whether the hive file grew once pending writes finish. Two
 * more tests cover the current-time fallback for a pop-up time and the writeResolutionRadio
 * helper.
 */
#include "commons/box/persistent_data_box.h"
#include "commons/global.h"
#include "commons/secret/protected_value.h"
#include "commons/state/state_container.h"
#include "provider/global_data_notifier.h"
#include "support/test_support.h"

#include <QTest>

using test_support::runTask;
using test_support::ScopedExecutableDirectory;

namespace {

// One accessor call: set (with the expected result) or get (with the expected value).
struct Call {
    enum Kind { set, get };
    Kind kind;
    QString key;
    QVariant value;  // set: the value handed in; get: the expected result
    // Passed as the second argument of getPersistentData; rows use it to name an account, and
    // nullopt leaves the choice to the accessor.
    std::optional<QString> filter;
    // The flag setPersistentData must return; accessors() ignores it and written for get calls.
    bool changed = false;
    // Whether the hive file must be larger after the call's write has finished.
    bool written = false;

    static Call setTo(const QString& key, const QVariant& value, bool changed) {
        // Ties written to changed, so every reported change must also reach the file; the one row
        // where they differ builds its Call directly.
        return {set, key, value, std::nullopt, changed, changed};
    }
    static Call read(const QString& key, const QVariant& expected,
                     std::optional<QString> filter = std::nullopt) {
        return {get, key, expected, std::move(filter)};
    }
};

using Calls = QList<Call>;
using AccountTexts = PersistentData::AccountTexts;

// The map form of a userToken set, naming the account along with its token.
QVariantMap tokenOf(const QString& user, const QString& token) {
    return {{QStringLiteral("user"), user}, {QStringLiteral("token"), token}};
}

// Wrapped in a QVariant so it compares directly with what the accessor returns.
QVariant texts(const AccountTexts& map) {
    return QVariant::fromValue(map);
}

QVariant sort(DeviceSortOption option) {
    return QVariant::fromValue(option);
}

// A default, invalid QVariant: as an expected read it means the accessor returned nothing, and as
// a set value it is an input with no value.
const QVariant absent;

}  // namespace

// Lets QList<Call> serve as a QTest data column.
Q_DECLARE_METATYPE(Call)

class SettingsRecordTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each test function points the protected-value key store at the directory owned by keyDir_.
    void init() { protected_value::setKeyDirectoryForTesting(keyDir_.path()); }
    void cleanup() {
        // Both global hooks are undone so the next test starts without them; only signed-in rows
        // of accessors() set the reference.
        protected_value::setKeyDirectoryForTesting({});
        Global::Testing::setRef(nullptr);
    }

    void accessors_data() {
        QTest::addColumn<QString>("signedIn");  // empty: nobody
        QTest::addColumn<Calls>("calls");
        // Two account names reused across the rows.
        const QString a = QStringLiteral("13800000001");
        const QString b = QStringLiteral("13800000002");

        // With no login entries, reads give nothing, a token that names no account is refused, and
        // isAuthed is false.
        QTest::newRow("empty login list")
            << QString()
            << Calls{Call::read("userToken", absent), Call::read("activeUser", absent),
                     Call::setTo("userToken", "t", false),
                     Call::setTo("userToken", QVariantMap{{"token", "t"}}, false),
                     Call::read("isAuthed", false)};

        // Each token map adds an entry and makes its account active. A filter picks an account, an
        // empty filter reads the active one and an unknown account reads nothing. A map holding
        // only user drops that entry, so a becomes active again, and dropping b a second time
        // changes nothing.
        QTest::newRow("login A then B, drop B")
            << QString()
            << Calls{Call::setTo("userToken", tokenOf(a, "ta"), true),
                     Call::setTo("userToken", tokenOf(b, "tb"), true),
                     Call::read("activeUser", b),
                     Call::read("userToken", "tb"),
                     Call::read("userToken", "ta", a),
                     Call::read("userToken", "tb", QString()),
                     Call::read("userToken", absent, "nobody"),
                     Call::setTo("userToken", QVariantMap{{"user", b}}, true),
                     Call::read("activeUser", a),
                     Call::read("userToken", "ta"),
                     Call::setTo("userToken", QVariantMap{{"user", b}}, false)};

        // Sending a's identical token again still counts as a change and is written each time. The
        // expected list ends with a, which is the active account.
        QTest::newRow("same token again re-adds the entry")
            << QString()
            << Calls{Call::setTo("userToken", tokenOf(a, "ta"), true),
                     Call::setTo("userToken", tokenOf(b, "tb"), true),
                     Call::setTo("userToken", tokenOf(a, "ta"), true),
                     Call::setTo("userToken", tokenOf(a, "ta"), true),
                     Call::read("activeUser", a),
                     Call::read("loginList", texts({{b, "tb"}, {a, "ta"}}))};

        // A map without user retargets the active account, here b: tb2 is set once and the repeat
        // changes nothing. A null user behaves the same way and sets tb3. An empty token and a
        // numeric user are refused, and a keeps ta throughout.
        QTest::newRow("token map without user")
            << QString()
            << Calls{Call::setTo("userToken", tokenOf(a, "ta"), true),
                     Call::setTo("userToken", tokenOf(b, "tb"), true),
                     Call::setTo("userToken", QVariantMap{{"token", "tb2"}}, true),
                     Call::setTo("userToken", QVariantMap{{"token", "tb2"}}, false),
                     Call::setTo("userToken", QVariantMap{{"user", QVariant()}, {"token", "tb3"}}, true),
                     Call::setTo("userToken", QVariantMap{{"token", ""}}, false),
                     Call::setTo("userToken", QVariantMap{{"user", 5}, {"token", "tb3"}}, false),
                     Call::read("loginList", texts({{a, "ta"}, {b, "tb3"}}))};

        // A plain string sets the active account's token. Repeating "tx" still counts as a change,
        // while empty text and a number are refused.
        QTest::newRow("token text") << QString()
                                    << Calls{Call::setTo("userToken", tokenOf(a, "ta"), true),
                                             Call::setTo("userToken", "tx", true),
                                             Call::setTo("userToken", "tx", true),
                                             Call::setTo("userToken", "", false),
                                             Call::setTo("userToken", 12, false),
                                             Call::read("userToken", "tx")};

        // Maps with user and password fill rememberList, and a map without user is refused. a's
        // map carrying token instead of password leaves only b. The plain "pc" then lands on b,
        // and none of this touches loginList.
        QTest::newRow("user password")
            << QString()
            << Calls{Call::setTo("userPassword", QVariantMap{{"user", a}, {"password", "pa"}}, true),
                     Call::setTo("userPassword", QVariantMap{{"user", b}, {"password", "pb"}}, true),
                     Call::setTo("userPassword", QVariantMap{{"password", "pb"}}, false),
                     Call::setTo("userPassword", QVariantMap{{"user", a}, {"token", "pa"}}, true),
                     Call::setTo("userPassword", "pc", true),
                     Call::read("rememberList", texts({{b, "pc"}})),
                     Call::read("loginList", texts({}))};

        // Replacing the whole list with identical content changes nothing, but the same entries in
        // another order do, so order counts. With a last, a is active and reads t1, and b's null
        // token reads as nothing. Non-map and non-text values are refused. An absent value clears
        // the list once, after which no account is active.
        QTest::newRow("login list as a whole")
            << QString()
            << Calls{Call::setTo("loginList", texts({{a, "t1"}, {b, std::nullopt}}), true),
                     Call::setTo("loginList", texts({{a, "t1"}, {b, std::nullopt}}), false),
                     Call::setTo("loginList", texts({{b, std::nullopt}, {a, "t1"}}), true),
                     Call::read("userToken", "t1"),
                     Call::read("userToken", absent, b),
                     Call::setTo("loginList", "text", false),
                     Call::setTo("loginList", QVariantMap{{a, 1}}, false),
                     Call::setTo("loginList", QVariantMap{{a, "t1"}, {b, QVariant()}}, true),
                     Call::setTo("loginList", absent, true),
                     Call::setTo("loginList", absent, false),
                     Call::read("activeUser", absent)};

        // Each flag reads false by default and accepts only a real bool; the string "false", 0 and
        // an absent value are refused.
        for (const char* key : {"autoLogin", "rememberMe", "closeSilently", "quitOnClose",
                                "showPreviewExpirationTime", "landscapeMode", "haveNoAccessDevice"}) {
            QTest::newRow(key) << QString()
                               << Calls{Call::read(key, false),        Call::setTo(key, true, true),
                                        Call::setTo(key, true, false), Call::setTo(key, "false", false),
                                        Call::setTo(key, 0, false),    Call::setTo(key, absent, false),
                                        Call::read(key, true),         Call::setTo(key, false, true),
                                        Call::read(key, false)};
        }

        // The level is text with a percent sign and zoomValue is its fraction, for example "40%"
        // gives 0.4 and "120%" gives 1.2. A bare number is refused.
        QTest::newRow("zoom") << QString() << Calls{Call::read("zoomLevel", "40%"),
                                                    Call::read("zoomValue", 0.4),
                                                    Call::setTo("zoomLevel", "120%", true),
                                                    Call::read("zoomValue", 1.2),
                                                    Call::setTo("zoomLevel", "120%", false),
                                                    Call::setTo("zoomLevel", 75, false),
                                                    Call::setTo("zoomLevel", "75%", true),
                                                    Call::read("zoomValue", 1.0)};

        // The default is empty text, and an absent value cannot clear a stored radio.
        QTest::newRow("resolution radio")
            << QString()
            << Calls{Call::read("resolutionRadio", ""), Call::setTo("resolutionRadio", "1|480|720|1", true),
                     Call::setTo("resolutionRadio", "1|480|720|1", false),
                     Call::setTo("resolutionRadio", absent, false),
                     Call::read("resolutionRadio", "1|480|720|1")};

        // Reads come back as qint64 with a default of 4. Storing int 7 and then qint64 7 changes
        // nothing, so the value compares by number; 8.0 and "8" are refused.
        QTest::newRow("video level") << QString() << Calls{Call::read("videoLevel", qint64(4)),
                                                           Call::setTo("videoLevel", 7, true),
                                                           Call::setTo("videoLevel", qint64(7), false),
                                                           Call::setTo("videoLevel", 8.0, false),
                                                           Call::setTo("videoLevel", "8", false),
                                                           Call::read("videoLevel", qint64(7))};

        // After 1 is stored, 1.0 and "1" are refused. Setting 2 reports a change but reads back 0.
        // An absent value is refused at the default yet reported as a change once 1 is stored.
        QTest::newRow("preview video quality")
            << QString() << Calls{Call::read("previewVideoQuality", qint64(0)),
                                  Call::setTo("previewVideoQuality", absent, false),
                                  Call::setTo("previewVideoQuality", 1, true),
                                  Call::setTo("previewVideoQuality", 1.0, false),
                                  Call::read("previewVideoQuality", qint64(1)),
                                  Call::setTo("previewVideoQuality", 2, true),
                                  Call::read("previewVideoQuality", qint64(0)),
                                  Call::setTo("previewVideoQuality", "1", false),
                                  Call::setTo("previewVideoQuality", 1, true),
                                  Call::setTo("previewVideoQuality", absent, true)};

        // With nobody signed in, isAuthed checks the active login, here a. It is false until a is
        // listed, false for b, and false for an explicit empty filter. A list in another order
        // changes nothing, a list with a non-text item is refused, and absent clears once.
        QTest::newRow("auth list, nobody signed in")
            << QString()
            << Calls{Call::setTo("authList", "", false),
                     Call::setTo("userToken", tokenOf(a, "ta"), true),
                     Call::read("isAuthed", false),
                     Call::setTo("authList", a, true),
                     Call::setTo("authList", a, false),
                     Call::read("isAuthed", true),
                     Call::read("isAuthed", false, b),
                     Call::read("isAuthed", false, QString()),
                     Call::setTo("authList", QStringList{b, a}, true),
                     Call::setTo("authList", QStringList{a, b}, false),
                     Call::setTo("authList", QVariantList{a, 3}, false),
                     Call::setTo("authList", QVariantList{a}, true),
                     Call::setTo("authList", absent, true),
                     Call::setTo("authList", absent, false)};

        // Signed in as a, an empty string adds a itself, so naming a afterwards changes nothing; b
        // has to be added by name.
        QTest::newRow("weak password list, signed in")
            << a
            << Calls{Call::read("isNoWeakPassword", false),       Call::setTo("noWeakPasswordList", "", true),
                     Call::setTo("noWeakPasswordList", a, false), Call::read("isNoWeakPassword", true),
                     Call::read("isNoWeakPassword", false, b),    Call::setTo("noWeakPasswordList", b, true),
                     Call::read("isNoWeakPassword", true, b)};

        // The list holds one entry per account, the text after "-&&". A newer entry replaces a's
        // older one and moves to the end, an identical one changes nothing, and an empty string
        // replaces the signed-in account's entry with its bare name.
        QTest::newRow("expire warnings, one per account")
            << a
            << Calls{Call::setTo("expireWarningList", "2024-3-1-&&" + a, true),
                     Call::setTo("expireWarningList", "2024-3-1-&&" + b, true),
                     Call::setTo("expireWarningList", "2024-3-2-&&" + a, true),
                     Call::setTo("expireWarningList", "2024-3-2-&&" + a, false),
                     Call::read("expireWarningList", QStringList{"2024-3-1-&&" + b, "2024-3-2-&&" + a}),
                     Call::setTo("expireWarningList", "", true),
                     Call::read("expireWarningList", QStringList{"2024-3-1-&&" + b, a})};

        // With nobody signed in there is no account to file under, so empty, absent and numeric
        // values are all refused.
        QTest::newRow("expire warnings, nobody signed in")
            << QString()
            << Calls{Call::setTo("expireWarningList", "", false),
                     Call::setTo("expireWarningList", absent, false),
                     Call::setTo("expireWarningList", 7, false),
                     Call::read("expireWarningList", QStringList())};

        // Two fixed instants 99 000 ms apart; only their difference matters to the rows.
        const QDateTime t1 = QDateTime::fromMSecsSinceEpoch(1700000000000);
        const QDateTime t2 = QDateTime::fromMSecsSinceEpoch(1700000099000);
        // The two pop-up keys are stored separately, read nothing until set, and storing the same
        // time twice changes nothing.
        QTest::newRow("pop-up times")
            << QString() << Calls{Call::read("previousActivityPopupTime", absent),
                                  Call::setTo("previousActivityPopupTime", t1, true),
                                  Call::setTo("previousActivityPopupTime", t1, false),
                                  Call::read("previousActivityPopupTime", t1),
                                  Call::setTo("previousCouponPopupTime", t2, true),
                                  Call::read("previousCouponPopupTime", t2),
                                  Call::read("previousActivityPopupTime", t1)};

        // A bare time is filed under the signed-in account and read back with no filter or with
        // a's name; b and an explicit empty filter read nothing.
        QTest::newRow("expiration time of the signed-in account")
            << a
            << Calls{Call::setTo("previousExpirationDataTime", t1, true),
                     Call::setTo("previousExpirationDataTime", t1, false),
                     Call::read("previousExpirationDataTime", t1),
                     Call::read("previousExpirationDataTime", t1, a),
                     Call::read("previousExpirationDataTime", absent, b),
                     Call::read("previousExpirationDataTime", absent, QString()),
                     Call::setTo("previousExpirationDataTime", t2, true),
                     Call::read("previousExpirationDataTime", t2)};

        // With nobody signed in, the time is refused until a login makes b active; it is then
        // filed under b.
        QTest::newRow("expiration time of the active account")
            << QString() << Calls{Call::setTo("previousExpirationDataTime", t1, false),
                                  Call::read("previousExpirationDataTime", absent),
                                  Call::setTo("userToken", tokenOf(b, "tb"), true),
                                  Call::setTo("previousExpirationDataTime", t1, true),
                                  Call::read("previousExpirationDataTime", t1),
                                  Call::read("previousExpirationDataTime", t1, b)};

        // Names the account explicitly, so the time is filed under it rather than the signed-in
        // one.
        const auto named = [](const QString& user, const QDateTime& time) {
            return QVariantMap{{"user", user}, {"time", time}};
        };
        // b's time is kept separate from signed-in a, and a map with an empty user is refused.
        QTest::newRow("expiration time of a named account")
            << a
            << Calls{Call::setTo("previousExpirationDataTime", named(b, t2), true),
                     Call::setTo("previousExpirationDataTime", named(b, t2), false),
                     Call::read("previousExpirationDataTime", t2, b),
                     Call::read("previousExpirationDataTime", absent, a),
                     Call::setTo("previousExpirationDataTime", named(QString(), t1), false),
                     Call::read("previousExpirationDataTime", absent)};

        // Sort options default to unsorted, and absent or an unchanged option is refused. The
        // string "nameDesc" counts as a change yet reads back as unsorted.
        for (const char* key : {"deviceSort", "groupSort"}) {
            QTest::newRow(key)
                << QString()
                << Calls{Call::read(key, sort(DeviceSortOption::unsorted)), Call::setTo(key, absent, false),
                         Call::setTo(key, sort(DeviceSortOption::unsorted), false),
                         Call::setTo(key, sort(DeviceSortOption::timeAsc), true),
                         Call::setTo(key, sort(DeviceSortOption::timeAsc), false),
                         Call::read(key, sort(DeviceSortOption::timeAsc)), Call::setTo(key, "nameDesc", true),
                         Call::read(key, sort(DeviceSortOption::unsorted)),
                         Call::setTo(key, sort(DeviceSortOption::custom), true),
                         // An absent value reports a change but keeps the option, so nothing is written.
                         Call{Call::set, key, absent, std::nullopt, true, false},
                         Call::read(key, sort(DeviceSortOption::custom))};
        }

        // Keys match exactly: a wrong-case key, like an unknown one, is refused on set, reads
        // nothing and leaves the real key untouched.
        QTest::newRow("keys are case-sensitive") << QString()
                                                 << Calls{Call::setTo("userToken", tokenOf(a, "ta"), true),
                                                          Call::setTo("LoginList", absent, false),
                                                          Call::read("userToken", "ta"),
                                                          Call::read("UserToken", absent),
                                                          Call::read("zoomlevel", absent),
                                                          Call::setTo("ZoomLevel", "50%", false),
                                                          Call::setTo("AutoLogin", true, false),
                                                          Call::read("autoLogin", false),
                                                          Call::read("somethingElse", absent),
                                                          Call::setTo("somethingElse", 1, false)};
    }
    void accessors() {
        QFETCH(QString, signedIn);
        QFETCH(Calls, calls);
        // Supplies the scratch directory that holds the box and its hive file.
        ScopedExecutableDirectory dir;
        StateContainer container;
        Registration reader;
        // Only signed-in rows register the container globally and plug a provider that reports the
        // row's account for as long as reader holds the registration.
        if (!signedIn.isEmpty()) {
            Global::Testing::setRef(&container);
            reader = container.get<GlobalDataNotifier>().signedInAccount.plug(
                [signedIn] { return std::optional(signedIn); });
        }
        // A box without a record: the accessors start from the defaults.
        std::unique_ptr<PersistentDataBox> box = PersistentDataBox::open(QStringLiteral("cache"), dir.path());
        // The accessors reach the box only through this global pointer, so it is installed before
        // the first call.
        Global::Testing::setPersistentDataBox(box.get());
        // Runs on every way out, including the early return of a failed QVERIFY2: pending writes
        // finish, the box is destroyed and the pointer is cleared.
        auto closeBox = qScopeGuard([&] {
            runTask(box->whenWritten());
            box.reset();
            Global::Testing::setPersistentDataBox(nullptr);
        });
        // Growth of this file's size is taken as proof that a set was written.
        const QString hive = dir.filePath(QStringLiteral("cache.hive"));

        for (int i = 0; i < calls.size(); ++i) {
            const Call& call = calls[i];
            // Prefix for failure messages, for example "3: userToken".
            const QByteArray where = QByteArray::number(i) + ": " + call.key.toUtf8();
            if (call.kind == Call::get) {
                const QVariant got = Global::getPersistentData(call.key, call.filter);
                QVERIFY2(got == call.value, (where + " read " + got.toString().toUtf8()).constData());
                continue;
            }
            // Pending writes are flushed before the size is taken, so an earlier call's write is
            // not counted for this one.
            runTask(box->whenWritten());
            const qint64 before = QFileInfo(hive).size();
            QVERIFY2(Global::setPersistentData(call.key, call.value) == call.changed, where.constData());
            runTask(box->whenWritten());
            // Only growth is checked, so written holds when the write made the hive file larger.
            QVERIFY2((QFileInfo(hive).size() > before) == call.written, (where + " wrote").constData());
        }
    }

    // A value that is not a date makes the pop-up time the current moment. The stored time must
    // fall between just before the call, with 1 ms of slack, and the check.
    void popupTimeOfAnyOtherValueIsNow() {
        ScopedExecutableDirectory dir;
        // Opened with the startup path and awaited, unlike the plain open used in accessors().
        std::unique_ptr<PersistentDataBox> box = runTask(PersistentDataBox::openForStartup(dir.path()));
        Global::Testing::setPersistentDataBox(box.get());
        const QDateTime before = QDateTime::currentDateTime();
        QVERIFY(Global::setPersistentData(QStringLiteral("previousCouponPopupTime"), QStringLiteral("soon")));
        const QDateTime stored =
            Global::getPersistentData(QStringLiteral("previousCouponPopupTime")).toDateTime();
        QVERIFY(stored >= before.addMSecs(-1) && stored <= QDateTime::currentDateTime());
        // The write finishes before the pointer is cleared and the box is destroyed at scope end.
        runTask(box->whenWritten());
        Global::Testing::setPersistentDataBox(nullptr);
    }

    void writeResolutionRadio() {
        ScopedExecutableDirectory dir;
        std::unique_ptr<PersistentDataBox> box = runTask(PersistentDataBox::openForStartup(dir.path()));
        Global::Testing::setPersistentDataBox(box.get());
        // The four numbers are joined with '|' into the same text the "resolution radio" row
        // stores directly.
        Global::writeResolutionRadio(1, 480, 720, 1);
        QCOMPARE(Global::getPersistentData(QStringLiteral("resolutionRadio")),
                 QVariant(QStringLiteral("1|480|720|1")));
        runTask(box->whenWritten());
        Global::Testing::setPersistentDataBox(nullptr);
    }

  private:
    // One temporary directory for the whole test object; QTemporaryDir removes it when the object
    // is destroyed.
    QTemporaryDir keyDir_;
};

QTEST_MAIN(SettingsRecordTest)
#include "settings_record_test.moc"
