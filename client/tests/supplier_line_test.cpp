#include "provider/supplier_line.h"
#include "provider/device_data_notifier.h"

#include <QSet>
#include <QTest>

class SupplierLineTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Every line the client lists goes out under its own code and comes back as the same line.
    void everyListedLineRoundTripsThroughItsCode() {
        QSet<QString> codes;
        for (const SupplierItem& item : supplierList()) {
            const QString code = supplierCodeOf(item.code);
            QCOMPARE(supplierLineOf(code), item.code);
            codes.insert(code);
        }
        QCOMPARE(codes.size(), supplierList().size());
    }

    void codesAreExact_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("case") << QStringLiteral("Baiduyun");
        QTest::newRow("padded") << QStringLiteral(" zebyun");
        QTest::newRow("empty") << QString();
        QTest::newRow("unknown") << QStringLiteral("tencentyun");
    }
    void codesAreExact() {
        QFETCH(QString, code);
        QVERIFY(!supplierLineOf(code));
    }

    // A fresh device state starts on the first listed line.
    void theFirstListedLineIsActiveAtFirst() {
        const DeviceDataState fresh;
        QCOMPARE(fresh.supplierCode, supplierList().first().code);
        QCOMPARE(fresh.supplierCodes, QList<SupplierItem>{supplierList().first()});
    }
};

QTEST_GUILESS_MAIN(SupplierLineTest)
#include "supplier_line_test.moc"
