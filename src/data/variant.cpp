/*
 * Makes the values that carry their type code, each factory pairing one code with a payload in a
 * common form. Signed integers and the unsigned ones up to 32 bits widen to qint64 and reals to
 * double, so readers handle few payload kinds and use varType() to tell the exact type.
 */
#include "data/variant.h"

#include <cmath>

namespace data {

Currency Currency::fromDouble(double value)
{
    // Rounds to the nearest ten-thousandth, halves away from zero: 12.34567 becomes 123457, which
    // reads back as 12.3457. The scaled value must fit in a qint64.
    return Currency{qint64(std::llround(value * 10000.0))};
}

Variant Variant::null()
{
    return Variant(varNull, QVariant());
}
Variant Variant::fromSmallint(qint16 v)
{
    return Variant(varSmallint, QVariant(qint64(v)));
}
Variant Variant::fromInteger(qint32 v)
{
    return Variant(varInteger, QVariant(qint64(v)));
}
Variant Variant::fromSingle(float v)
{
    return Variant(varSingle, QVariant(double(v)));
}
Variant Variant::fromDouble(double v)
{
    return Variant(varDouble, QVariant(v));
}
Variant Variant::fromCurrency(Currency v)
{
    // The payload is the amount itself, not the scaled integer: a scaled 123457 is stored as
    // 12.3457.
    return Variant(varCurrency, QVariant(v.toDouble()));
}
Variant Variant::fromDate(const QDateTime &v)
{
    return Variant(varDate, QVariant(v));
}
Variant Variant::fromBoolean(bool v)
{
    return Variant(varBoolean, QVariant(v));
}
Variant Variant::fromShortInt(qint8 v)
{
    return Variant(varShortInt, QVariant(qint64(v)));
}
Variant Variant::fromByte(quint8 v)
{
    return Variant(varByte, QVariant(qint64(v)));
}
Variant Variant::fromWord(quint16 v)
{
    return Variant(varWord, QVariant(qint64(v)));
}
Variant Variant::fromUInt32(quint32 v)
{
    return Variant(varUInt32, QVariant(qint64(v)));
}
Variant Variant::fromInt64(qint64 v)
{
    return Variant(varInt64, QVariant(v));
}
Variant Variant::fromUInt64(quint64 v)
{
    // Stays unsigned, because the upper half of the range does not fit in a qint64.
    return Variant(varUInt64, QVariant(v));
}
Variant Variant::fromAnsiString(const QByteArray &v)
{
    return Variant(varString, QVariant(QString::fromLocal8Bit(v)));
}
Variant Variant::fromString(const QString &v)
{
    return Variant(varUString, QVariant(v));
}
Variant Variant::fromOleStr(const QString &v)
{
    return Variant(varOleStr, QVariant(v));
}
Variant Variant::withType(quint16 varType, const QVariant &payload)
{
    // Code and payload are not compared, so the caller must pass a pair that belongs together.
    return Variant(varType, payload);
}

QVariant Variant::value() const
{
    return m_payload;
}

} // namespace data
