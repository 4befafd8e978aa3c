/*
 * Reads the positional JSON arguments of one request as the typed values the operations take, and
 * turns results back into JSON. Each required reader goes through at(), which throws a
 * RequestError naming the argument's 1-based position when it is omitted. The optional readers
 * return nullopt only on omission and otherwise defer to the required reader, so a present value
 * of the wrong type still throws. References are resolved through the shared Session, and toJson
 * registers each returned reference with that same session.
 */
#include "console/arguments.h"

#include <QJsonObject>
#include <QString>

#include <cmath>
#include <limits>

namespace quelvo::console {
namespace {

// Positions in messages count from 1: index 0 reads as "argument 1".
std::string position(int i) {
    return "argument " + std::to_string(i + 1);
}

}  // namespace

// The size check comes first, so the at() after it never reads past the array.
bool Arguments::omitted(int i) const {
    return i >= size() || m_values.at(i).isNull();
}

QJsonValue Arguments::at(int i, const char* expected) const {
    if (omitted(i))
        throw RequestError(position(i) + " is missing: expected " + expected);
    return m_values.at(i);
}

Text Arguments::text(int i) const {
    QJsonValue v = at(i, "a text");
    if (!v.isString())
        throw RequestError(position(i) + " must be a text");
    return Text::fromUtf16(v.toString().toStdU16String());
}

std::optional<Text> Arguments::optionalText(int i) const {
    if (omitted(i))
        return std::nullopt;
    return text(i);
}

int Arguments::integer(int i) const {
    QJsonValue v = at(i, "an integer");
    double d = v.toDouble(std::numeric_limits<double>::quiet_NaN());
    // The range runs from the int32 minimum up to the uint32 maximum; a fraction, NaN or a
    // non-number fails here.
    if (!v.isDouble() || std::trunc(d) != d || d < std::numeric_limits<std::int32_t>::min() ||
        d > std::numeric_limits<std::uint32_t>::max()) {
        throw RequestError(position(i) + " must be a 32-bit integer");
    }
    // Colours and handles may be given unsigned; they wrap like the 32-bit values they are.
    return static_cast<int>(static_cast<std::int64_t>(d));
}

std::optional<int> Arguments::optionalInteger(int i) const {
    if (omitted(i))
        return std::nullopt;
    return integer(i);
}

bool Arguments::boolean(int i) const {
    QJsonValue v = at(i, "a boolean");
    if (!v.isBool())
        throw RequestError(position(i) + " must be true or false");
    return v.toBool();
}

std::optional<bool> Arguments::optionalBoolean(int i) const {
    if (omitted(i))
        return std::nullopt;
    return boolean(i);
}

// Unlike the other required readers, an omitted reference gives an empty one rather than throwing.
dom::Ref Arguments::ref(int i) const {
    if (omitted(i))
        return dom::Ref();
    QJsonValue v = m_values.at(i);
    // An object without a "ref" key, or any non-object, yields Undefined rather than null and so
    // reaches the error below.
    const QJsonValue name = v.isObject() ? v.toObject().value("ref") : QJsonValue::Undefined;
    // {"ref": null} is the empty reference, given: null alone means the argument is omitted.
    if (name.isNull())
        return dom::Ref();
    if (!name.isString()) {
        throw RequestError(position(i) +
                           " must be a reference {\"ref\": \"rN\"}, {\"ref\": null} or null");
    }
    return m_session.ref(name.toString().toStdString());
}

std::optional<dom::Ref> Arguments::optionalRef(int i) const {
    if (omitted(i))
        return std::nullopt;
    return ref(i);
}

win::HWND Arguments::handle(int i) const {
    return static_cast<win::HWND>(integer(i));
}

// Checks run null, boolean, text, number, then reference; arrays and objects without "ref" throw.
dom::Value Arguments::value(int i) const {
    QJsonValue v = i < size() ? m_values.at(i) : QJsonValue(QJsonValue::Null);
    if (v.isNull())
        return dom::Null{};
    if (v.isBool())
        return v.toBool();
    if (v.isString())
        return Text::fromUtf16(v.toString().toStdU16String());
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Integral values in int32 range become Int, e.g. 3.0 gives 3; 3.5 or 3e10 stay Real.
        if (std::trunc(d) == d && d >= std::numeric_limits<std::int32_t>::min() &&
            d <= std::numeric_limits<std::int32_t>::max()) {
            return static_cast<std::int32_t>(d);
        }
        return d;
    }
    if (v.isObject() && v.toObject().contains("ref"))
        return ref(i);
    throw RequestError(position(i) + " must be a text, number, boolean, null or reference");
}

// A first index at or past size() gives an empty list; nulls inside the range become Null values.
dom::Args Arguments::values(int first) const {
    dom::Args out;
    for (int i = first; i < size(); ++i)
        out.push_back(value(i));
    return out;
}

QJsonValue toJson(const dom::Value& value, Session& session) {
    switch (value.kind()) {
        case dom::Value::Kind::Bool:
            return std::get<bool>(value.variant());
        case dom::Value::Kind::Int:
            return std::get<std::int32_t>(value.variant());
        case dom::Value::Kind::Real: {
            const double d = std::get<double>(value.variant());
            // JSON has no NaN or infinity, so those go out as 0.
            return std::isfinite(d) ? d : 0.0;
        }
        case dom::Value::Kind::Text:
            return toJson(std::get<Text>(value.variant()));
        case dom::Value::Kind::Ref:
            return session.addRef(std::get<dom::Ref>(value.variant()));
        default:
            return QJsonValue::Null;
    }
}

QJsonValue toJson(const Text& text) {
    return QString::fromStdU16String(text.toUtf16());
}

}  // namespace quelvo::console
