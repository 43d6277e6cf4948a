#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace data {

/// OLE Automation variant type codes.
enum VarType : quint16 {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002, ///< 16-bit signed
    varInteger = 0x0003,  ///< 32-bit signed
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varBoolean = 0x000B,
    varShortInt = 0x0010, ///< 8-bit signed
    varByte = 0x0011,     ///< 8-bit unsigned
    varWord = 0x0012,     ///< 16-bit unsigned
    varUInt32 = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varString = 0x0100,  ///< 8-bit text in the ANSI code page
    varUString = 0x0102, ///< UTF-16 text
    varArray = 0x2000,
    varByRef = 0x4000,
};

/// Fixed-point money with four decimals, stored as ten-thousandths.
struct Currency
{
    qint64 scaled = 0;
    static Currency fromDouble(double value);
    double toDouble() const { return double(scaled) / 10000.0; }
};

/// A value that knows its type by its variant type code.
class Variant
{
public:
    Variant() = default; ///< empty
    static Variant null();
    static Variant fromSmallint(qint16 v);
    static Variant fromInteger(qint32 v);
    static Variant fromSingle(float v);
    static Variant fromDouble(double v);
    static Variant fromCurrency(Currency v);
    static Variant fromDate(const QDateTime &v);
    static Variant fromBoolean(bool v);
    static Variant fromShortInt(qint8 v);
    static Variant fromByte(quint8 v);
    static Variant fromWord(quint16 v);
    static Variant fromUInt32(quint32 v);
    static Variant fromInt64(qint64 v);
    static Variant fromUInt64(quint64 v);
    static Variant fromAnsiString(const QByteArray &v); ///< bytes in the locale's 8-bit encoding
    static Variant fromString(const QString &v);        ///< UTF-16 text
    static Variant fromOleStr(const QString &v);
    /// Any type code with a payload, e.g. an array or a by-reference value.
    static Variant withType(quint16 varType, const QVariant &payload);

    quint16 varType() const { return m_type; }
    /// The payload: integers as qint64/quint64, reals as double, currency as double,
    /// a date as QDateTime, text as QString (8-bit text decoded).
    QVariant value() const;

private:
    Variant(quint16 type, QVariant payload) : m_type(type), m_payload(std::move(payload)) {}
    quint16 m_type = varEmpty;
    QVariant m_payload;
};

} // namespace data
