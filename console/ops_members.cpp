// Members of the objects references stand for, through the document interface: reads, writes and
// calls by name, without regard to letter case.
#include <QJsonObject>

#include "console/operations.h"
#include "platform/dom/dom.h"

namespace quelvo::console {
namespace {

std::string memberName(Arguments& a) {
    return a.text(1).bytes();
}

const Registration registration{
    {"get",
     [](Session& s, Arguments& a) -> QJsonValue {
         return toJson(dom::get(a.ref(0), memberName(a), a.values(2)), s);
     }},
    {"put",
     [](Session&, Arguments& a) -> QJsonValue {
         if (a.size() < 3)
             throw RequestError("argument 3 is missing: expected the value to write");
         return dom::put(a.ref(0), memberName(a), a.value(2));
     }},
    {"call",
     [](Session& s, Arguments& a) -> QJsonValue {
         return toJson(dom::call(a.ref(0), memberName(a), a.values(2)), s);
     }},
    // For clients that call methods themselves (attribute access): a method comes back as
    // {"method": name} without being called.
    {"member",
     [](Session& s, Arguments& a) -> QJsonValue {
         const std::string name = memberName(a);
         const dom::Value v = dom::member(a.ref(0), name);
         if (v.kind() == dom::Value::Kind::Method)
             return QJsonObject{{"method", a.raw(1).toString()}};
         return toJson(v, s);
     }},
};

}  // namespace
}  // namespace quelvo::console
