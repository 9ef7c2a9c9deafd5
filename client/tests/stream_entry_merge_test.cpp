/*
 * Tests stream_credentials::mergeEntry, which builds a phone's new stream entry from a load's
 * answer and its previous entry, and answerKey, which picks the key an answer is filed under.
 * phone() builds phone 7 on cloud c7, with an optional supplier code and a granted-without-operate
 * flag. entryOf() turns an empty map into no entry. Rows cover each line's rules for taking the
 * answer, keeping the previous entry or falling back to the failed state.
 */
#include "provider/stream_credentials/entry_merge.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Declaring the metatype lets SupplierLine serve as a test column and be read with QFETCH.
Q_DECLARE_METATYPE(SupplierLine)

namespace {

// Phone 7 on cloud c7, owned by this account unless granted.
Device phone(const QString& supplierCode, bool grantedWithoutOperating = false) {
    Device device;
    device.id = u"7"_s;
    device.cloudId = u"c7"_s;
    // An empty code leaves the device's own default supplierCode untouched, which stands for "no
    // code".
    if (!supplierCode.isEmpty()) device.supplierCode = supplierCode;
    if (grantedWithoutOperating) {
        device.authType = 2;
        device.isAuthorizedOperate = 0;
    }
    return device;
}

// An empty map stands for an absent answer or entry, since the data columns cannot hold an
// optional.
std::optional<StreamEntry> entryOf(const QVariantMap& map) {
    return map.isEmpty() ? std::nullopt : std::optional(StreamEntry::fromMap(map));
}

}  // namespace

// A load's answer for a phone and the entry the phone had make its new entry, by the phone's line.
class StreamEntryMergeTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void newEntry_data() {
        QTest::addColumn<SupplierLine>("line");
        QTest::addColumn<QString>("supplierCode");  // the phone's own; empty: none
        QTest::addColumn<bool>("granted");          // granted to this account without the operate right
        QTest::addColumn<QVariantMap>("answer");    // empty: no answer for the phone
        QTest::addColumn<QVariantMap>("previous");  // empty: no entry before
        QTest::addColumn<QVariantMap>("entry");

        const QVariantMap none;
        // The map expected whenever nothing usable is found: state -4 alone, with no connection
        // values kept.
        const QVariantMap failed{{u"state"_s, -4}};
        const QVariantMap stream{{u"podId"_s, u"c7"_s},
                                 {u"connectUrl"_s, u"u1"_s},
                                 {u"connectPort"_s, u""_s},
                                 {u"connectToken"_s, u"t1"_s}};
        // map is taken by value, so the shared maps stay unchanged; keys in more overwrite
        // existing ones.
        const auto with = [](QVariantMap map, const QVariantMap& more) {
            for (auto it = more.cbegin(); it != more.cend(); ++it) map.insert(it.key(), it.value());
            return map;
        };
        const QVariantMap otherPod = with(stream, {{u"podId"_s, u"c8"_s}});
        const QVariantMap oldStream = with(stream, {{u"connectToken"_s, u"t0"_s}, {u"textureId"_s, 3}});
        const QVariantMap huawei{{u"ip"_s, u"10.0.0.7"_s},
                                 {u"port"_s, 8000},
                                 {u"aes_key"_s, u"k"_s},
                                 {u"session_id"_s, u"s"_s},
                                 {u"token"_s, u"t"_s}};
        const QVariantMap ali{{u"instanceId"_s, u"c7"_s}, {u"ticket"_s, u"tk"_s}};

        // An answer for the phone's own cloud replaces the old entry entirely, dropping its
        // textureId 3 and token t0, and sets state -1.
        QTest::newRow("baiduyun answer") << SupplierLine::baiduyun << u""_s << false << stream << oldStream
                                         << with(stream, {{u"state"_s, -1}});
        // The answer's podId c8 does not match cloud c7, so the previous entry is kept instead,
        // again with state -1.
        QTest::newRow("baiduyun answer for another cloud, usable entry")
            << SupplierLine::baiduyun << u""_s << false << otherPod << oldStream
            << with(oldStream, {{u"state"_s, -1}});
        // A previous entry for another cloud is not reused.
        QTest::newRow("baiduyun entry of another cloud")
            << SupplierLine::baiduyun << u""_s << false << none << otherPod << failed;
        // On baiduyun a previous entry needs both an address and a token.
        QTest::newRow("baiduyun entry without address or token")
            << SupplierLine::baiduyun << u""_s << false << none
            << with(stream, {{u"connectUrl"_s, u""_s}, {u"connectToken"_s, u""_s}}) << failed;
        // On zebyun a token alone is enough to keep the previous entry.
        QTest::newRow("zebyun entry with a token only")
            << SupplierLine::zebyun << u""_s << false << none << with(stream, {{u"connectUrl"_s, u""_s}})
            << with(stream, {{u"connectUrl"_s, u""_s}, {u"state"_s, -1}});
        // Only the huaweiyun fields are kept, so podId is dropped, and state becomes 1.
        QTest::newRow("huaweiyun answer, extra keys dropped")
            << SupplierLine::huaweiyun << u""_s << false << with(huawei, {{u"podId"_s, u"c7"_s}}) << none
            << with(huawei, {{u"state"_s, 1}});
        // An answer without a token is rejected, and the full previous entry, textureId included,
        // is kept with state 1.
        QTest::newRow("huaweiyun answer without token, full entry")
            << SupplierLine::huaweiyun << u""_s << false << with(huawei, {{u"token"_s, QVariant()}})
            << with(huawei, {{u"textureId"_s, 2}}) << with(huawei, {{u"textureId"_s, 2}, {u"state"_s, 1}});
        // With the tokenless answer rejected and no previous entry, the result is the failed map.
        QTest::newRow("huaweiyun nothing usable")
            << SupplierLine::huaweiyun << u""_s << false << with(huawei, {{u"token"_s, QVariant()}}) << none
            << failed;
        // A fresh aliyun ticket sets reconnect to 1.
        QTest::newRow("aliyun answer") << SupplierLine::aliyun << u""_s << false << ali << none
                                       << with(ali, {{u"state"_s, 1}, {u"reconnect"_s, 1}});
        // Reusing a previous ticket keeps it but sets reconnect to 0.
        QTest::newRow("aliyun ticket reused")
            << SupplierLine::aliyun << u""_s << false << none << with(ali, {{u"reconnect"_s, 1}})
            << with(ali, {{u"state"_s, 1}, {u"reconnect"_s, 0}});
        QTest::newRow("aliyun answer without ticket")
            << SupplierLine::aliyun << u""_s << false << with(ali, {{u"ticket"_s, QVariant()}}) << none
            << failed;
        // zijieyun needs no answer. An owned phone becomes controllable and owner.
        QTest::newRow("zijieyun first load")
            << SupplierLine::zijieyun << u""_s << false << none << none
            << QVariantMap{{u"state"_s, 1}, {u"controllable"_s, true}, {u"owner"_s, true}};
        // A phone granted without the operate right keeps its textureId 5, but its state goes from
        // 2 to 1 and it is neither controllable nor owner.
        QTest::newRow("zijieyun granted, entry kept")
            << SupplierLine::zijieyun << u""_s << true << none
            << QVariantMap{{u"textureId"_s, 5}, {u"state"_s, 2}}
            << QVariantMap{
                   {u"textureId"_s, 5}, {u"state"_s, 1}, {u"controllable"_s, false}, {u"owner"_s, false}};
        // The phone's supplier code huaweiyun overrides the load's baiduyun line.
        QTest::newRow("the phone's own line decides") << SupplierLine::baiduyun << u"huaweiyun"_s << false
                                                      << huawei << none << with(huawei, {{u"state"_s, 1}});
        // A code matching no line is ignored, so the load's aliyun line applies.
        QTest::newRow("an unknown supplier code leaves the load's line")
            << SupplierLine::aliyun << u"elsewhere"_s << false << ali << none
            << with(ali, {{u"state"_s, 1}, {u"reconnect"_s, 1}});
    }
    void newEntry() {
        QFETCH(SupplierLine, line);
        QFETCH(QString, supplierCode);
        QFETCH(bool, granted);
        QFETCH(QVariantMap, answer);
        QFETCH(QVariantMap, previous);
        QFETCH(QVariantMap, entry);
        const StreamEntry merged = stream_credentials::mergeEntry(line, phone(supplierCode, granted),
                                                                  entryOf(answer), entryOf(previous));
        QCOMPARE(merged.toMap(), entry);
    }

    // Answers are keyed by cloud id c7 only when the effective line is aliyun, whether that comes
    // from the load or from the phone's code. Otherwise they are keyed by phone id 7, including
    // when a zebyun code overrides an aliyun load.
    void answersAreKeyedByCloudIdOnAliyunOnly() {
        QCOMPARE(stream_credentials::answerKey(SupplierLine::aliyun, phone(u""_s)), u"c7"_s);
        QCOMPARE(stream_credentials::answerKey(SupplierLine::baiduyun, phone(u"aliyun"_s)), u"c7"_s);
        QCOMPARE(stream_credentials::answerKey(SupplierLine::aliyun, phone(u"zebyun"_s)), u"7"_s);
        QCOMPARE(stream_credentials::answerKey(SupplierLine::huaweiyun, phone(u""_s)), u"7"_s);
    }
};

// QTEST_MAIN creates the application object that suits the build, then runs every private slot as
// a test.
QTEST_MAIN(StreamEntryMergeTest)
#include "stream_entry_merge_test.moc"
