/*
 * Turns one request line into one answer object. It parses the JSON, then checks id, op, args and
 * release in that order, drops the released names, and sends the operation to a companion object
 * or to a registered operation. A failure in parsing, and any std::exception thrown by argument
 * reading or by the operation, comes back as an "error" answer. That answer carries the request's
 * id once the id could be read, and null before then.
 */
#include "console/requests.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include "console/arguments.h"
#include "console/operations.h"

namespace quelvo::console {
namespace {

// The key is either "result" or "error". The id goes back as the client sent it, whether string,
// number or null.
QJsonObject answer(const QJsonValue& id, const char* key, const QJsonValue& value) {
    QJsonObject out{{"id", id}};
    out.insert(key, value);
    return out;
}

// For "o3.Click" the split is at the first dot: object "o3", method "Click". A name with no dot is
// looked up among the registered operations. An unknown name throws RequestError, which
// handleRequest turns into an error answer.
QJsonValue dispatch(Session& session, const std::string& op, Arguments& args) {
    auto dot = op.find('.');
    if (dot != std::string::npos) {
        ConsoleObject* object = session.object(op.substr(0, dot));
        if (!object)
            throw RequestError("unknown object \"" + op.substr(0, dot) + "\"");
        return object->call(session, op.substr(dot + 1), args);
    }
    const Operation* operation = findOperation(op);
    if (!operation)
        throw RequestError("unknown operation \"" + op + "\"");
    return (*operation)(session, args);
}

}  // namespace

QJsonObject handleRequest(Session& session, const QByteArray& line) {
    // This is counted before parsing, so even a malformed or empty-op line starts a new request
    // for Navigations. The grace rule in waitForLoad counts lines, not successful requests.
    session.navigations().requestBegins();
    QJsonParseError parseError{};
    QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return answer(QJsonValue::Null, "error", "malformed JSON: " + parseError.errorString());
    }
    if (!doc.isObject())
        return answer(QJsonValue::Null, "error", "a request is a JSON object");
    const QJsonObject request = doc.object();
    const QJsonValue id =
        request.value("id").isUndefined() ? QJsonValue(QJsonValue::Null) : request.value("id");
    if (!request.value("op").isString())
        return answer(id, "error", "\"op\" must be a text");
    const QJsonValue args = request.value("args");
    if (!args.isUndefined() && !args.isNull() && !args.isArray()) {
        return answer(id, "error", "\"args\" must be an array");
    }
    // Names the script no longer uses, carried by any request so that dropping a reference never
    // costs a line of its own; unknown names are passed over.
    const QJsonValue released = request.value("release");
    // A null "release" is answered with an error, while a null "args" is taken as no arguments.
    // Names that are not strings become empty through toString and so match nothing.
    if (!released.isUndefined() && !released.isArray())
        return answer(id, "error", "\"release\" must be an array of names");
    for (const QJsonValue& name : released.toArray())
        session.release(name.toString().toStdString());
    // Releases have already happened by this point, so they stand even when the operation below
    // fails. Arguments is built inside the try, so a bad argument list also ends as an error
    // answer.
    try {
        Arguments arguments(session, args.toArray());
        return answer(id, "result",
                      dispatch(session, request.value("op").toString().toStdString(), arguments));
    } catch (const std::exception& e) {
        return answer(id, "error", QString::fromUtf8(e.what()));
    }
}

}  // namespace quelvo::console
