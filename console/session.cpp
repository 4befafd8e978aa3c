/*
 * Holds the names handed to the script: references as "rN" and companion objects as "oN". Both
 * kinds take their numbers from one counter, so no name is reused within a run, even after
 * release. Navigations is built from the browser's page and view, or from nulls when there is no
 * browser.
 */
#include "console/session.h"

#include <QJsonObject>

#include "platform/browser/automationpage.h"
#include "platform/browser/browsercontrol.h"

#include <QWebEngineView>

namespace quelvo::console {

Session::Session(QWidget* host, BrowserControl* browser)
    : m_host(host),
      m_browser(browser),
      m_navigations(browser ? browser->page() : nullptr,
                    browser ? static_cast<QWidget*>(browser->view()) : nullptr) {}

QJsonValue Session::addRef(const dom::Ref& ref) {
    if (ref.empty())
        return QJsonValue(QJsonValue::Null);
    // Example: addRef, then addObject, then addRef yield r1, o2 and r3.
    std::string name = "r" + std::to_string(m_next++);
    m_refs[name] = ref;
    return QJsonObject{{"ref", QString::fromStdString(name)}};
}

// An unknown or already released name throws RequestError.
dom::Ref Session::ref(const std::string& name) const {
    auto it = m_refs.find(name);
    if (it == m_refs.end())
        throw RequestError("unknown reference \"" + name + "\"");
    return it->second;
}

QJsonValue Session::addObject(std::unique_ptr<ConsoleObject> object) {
    std::string name = "o" + std::to_string(m_next++);
    QJsonObject json{{"object", QString::fromStdString(name)},
                     {"class", QString::fromStdString(object->className())}};
    m_objects[name] = std::move(object);
    return json;
}

// Returns nullptr rather than throwing, so that dispatch can name the unknown object in its own
// message.
ConsoleObject* Session::object(const std::string& name) const {
    auto it = m_objects.find(name);
    return it == m_objects.end() ? nullptr : it->second.get();
}

// References are tried first. Because of the prefixes, a name can be in at most one map. Erasing
// an object destroys it through its unique_ptr.
bool Session::release(const std::string& name) {
    return m_refs.erase(name) > 0 || m_objects.erase(name) > 0;
}

}  // namespace quelvo::console
