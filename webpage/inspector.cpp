// The page inspector: marks every link, picture, form and form control with its kind and number.
#include <array>

#include "platform/dom/dom.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

struct Pass {
    const char* tag;
    const char* type;     // nullptr: every element of the tag, numbered by position
    const char* content;  // nullptr: the title mark only
    const char* start;
    const char* end;
    const char* titleEnd;
};

// UTF-8 here; the marks become page texts through Text.
constexpr std::array<Pass, 16> kPasses = {{
    {"a", nullptr, "innerHTML", "<FONT color=#FF0000>[链接", "]</FONT>", " 个链接]"},
    {"img", nullptr, nullptr, "", "", " 个图片]"},
    {"form", nullptr, "value", "[表单", "]", " 个表单]"},
    {"input", "text", "value", "[文本框", "]", " 个文本框]"},
    {"textarea", nullptr, "innerText", "[多行文本框", "]", " 个多行文本框]"},
    {"input", "password", "value", "[密码框", "]", " 个密码框]"},
    {"input", "submit", "value", "[提交按钮", "]", " 个提交按钮]"},
    {"input", "reset", "value", "[重置按钮", "]", " 个重置按钮]"},
    {"input", "file", "value", "[文件框", "]", " 个文件框]"},
    {"input", "image", "value", "[图形按钮", "]", " 个图形按钮]"},
    {"input", "button", "value", "[按钮", "]", " 个按钮]"},
    {"button", nullptr, "value", "[Button", "]", " 个Button]"},
    {"input", "radio", "value", "[单选框", "]", " 个单选框]"},
    {"input", "checkbox", "value", "[复选框", "]", " 个复选框]"},
    {"select", nullptr, "value", "[组合框", "]", " 个组合框]"},
    {"input", "hidden", "value", "[隐藏表单", "]", " 个隐藏表单]"},
}};

// One pass, run by the page as one operation: it takes each element, reads it and writes its
// marks before it takes the next, so an element that a mark re-created (a link inside a link
// whose content is rewritten) is marked as it now stands. Nothing comes back, so every pass rides
// along with the same round trip.
void queuePass(const dom::Ref& document, const Pass& pass) {
    dom::invokeLater(document, "__quelvoMark",
                     {Text(pass.tag), Text(pass.type ? pass.type : ""),
                      Text(pass.content ? pass.content : ""), Text::fromUtf8(pass.start),
                      Text::fromUtf8(pass.end), "[第 "_t, Text::fromUtf8(pass.titleEnd)});
}

}  // namespace

void WebPage::InspectPage(HWND window) {
    // The window's own document: unlike a binding, no search below the window.
    const dom::Ref document = GetWindowDocument(window);
    if (document.empty())
        return;
    for (const Pass& pass : kPasses)
        queuePass(document, pass);
    dom::flush(document);
}

}  // namespace quelvo
