// Clicking a link or a button found by id, name, position, text or address.
#include "common/numbers.h"
#include "platform/dom/dom.h"
#include "webpage/positions.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

// Calls `click` and sends it: the page has acted on it when the operation returns.
bool click(const dom::Ref& element) {
    dom::invokeLater(element, "click");
    dom::flush(element);
    return true;
}

bool clickById(WebPage& page, const Text& key, int mode) {
    dom::Ref element = page.GetElement(key, mode);
    return !element.empty() && click(element);
}

// Modes 2 to 4 as a walk the page decides and clicks in one step.
WalkRule ruleFor(const Text& key, int mode, std::optional<bool> exact, const char* member) {
    WalkRule rule;
    if (mode == 2) {
        rule.position = textToInteger(key);
        return rule;
    }
    rule.member = member;
    rule.key = key;
    rule.match = exact.value_or(false) ? KeyMatch::Exact : KeyMatch::Contains;
    return rule;
}

}  // namespace

bool WebPage::ClickLink(const Text& key, int mode, std::optional<bool> exact) {
    if (mode == 0 || mode == 1)
        return clickById(*this, key, mode);
    if (mode < 2 || mode > 4)
        return false;
    dom::Ref links = dom::getObject(boundDocument, "getElementsByTagName", {"a"_t});
    return clickItem(links, ruleFor(key, mode, exact, mode == 3 ? "innerText" : "href"));
}

bool WebPage::ClickButton(const Text& key, int mode, std::optional<bool> exact) {
    if (mode == 0 || mode == 1)
        return clickById(*this, key, mode);
    if (mode < 2 || mode > 4)
        return false;
    dom::Ref inputs = dom::getObject(boundDocument, "getElementsByTagName", {"input"_t});
    WalkRule rule = ruleFor(key, mode, exact, mode == 3 ? "value" : "src");
    rule.types = mode == 4 ? ItemTypes::Pictures : ItemTypes::Buttons;
    return clickItem(inputs, rule);
}

}  // namespace quelvo
