// Scripts of the automation on pages whose Content-Security-Policy forbids inline scripts: they
// still run in the page's own world, in the top document and in a same-origin frame.
#include <gtest/gtest.h>

#include "platform/dom/dom.h"
#include "support/browserfixture.h"
#include "webpage/webpage.h"

namespace quelvo {
namespace {

struct PolicyCase {
    const char* name;
    const char* header;  // the Content-Security-Policy header, or none
    const char* meta;    // the policy as a meta element, or none
    const char* nonce;   // the nonce the page's own script carries, or none
};

const PolicyCase kPolicies[] = {
    {"header", "script-src 'self'", nullptr, nullptr},
    {"meta", nullptr, "script-src 'self'", nullptr},
    {"nonce", "script-src 'nonce-p4ge'", nullptr, "p4ge"},
};

class ScriptPolicyTest : public test::BrowserTest,
                         public ::testing::WithParamInterface<PolicyCase> {
protected:
    ScriptPolicyTest() : BrowserTest("webpage_more") {}

    // A page whose own script (allowed by its policy) defines a function and makes its button
    // alert.
    test::Response policyPage(const std::string& title, const std::string& extra) {
        const PolicyCase& c = GetParam();
        std::string head = "<title>" + title + "</title>";
        if (c.meta)
            head += std::string("<meta http-equiv=\"Content-Security-Policy\" content=\"") +
                    c.meta + "\">";
        const std::string nonce = c.nonce ? std::string(" nonce=\"") + c.nonce + "\"" : "";
        test::Response r{200, "text/html; charset=utf-8",
                         "<html><head>" + head + "</head><body><button id=shout>shout</button>" +
                             extra + "<script" + nonce +
                             " src=\"/policy-own.js\"></script></body></html>"};
        if (c.header)
            r.headers["Content-Security-Policy"] = c.header;
        return r;
    }

    void SetUp() override {
        BrowserTest::SetUp();
        // The blocked attempts are reported as errors on the page's console.
        failOnConsoleErrors = false;
        m_server.route(
            "/policy-own.js",
            test::Response{200, "text/javascript",
                           "function pageValue() { return 'own ' + location.pathname; }\n"
                           "document.getElementById('shout').onclick ="
                           " function () { alert('shout'); };\n"});
        m_server.route("/policy-top.html", policyPage("top", ""));
        m_server.route(
            "/policy-outer.html",
            policyPage("outer", "<iframe id=inner src=\"/policy-inner.html\"></iframe>"));
        m_server.route("/policy-inner.html", policyPage("inner", ""));
    }

    // The page's own script, before anything of ours ran, shows that the policy holds.
    void expectPolicyHolds(const dom::Ref& doc) {
        dom::Ref script = dom::callObject(doc, "createElement", {"script"_t});
        dom::putLater(script, "text", "document.title = 'inline ran';"_t);
        dom::Ref body = dom::getObject(doc, "body");
        dom::call(body, "appendChild", {script});
        EXPECT_NE(dom::getText(doc, "title").toUtf8(), "inline ran");
    }

    void runScripts(const dom::Ref& doc, const std::string& path) {
        ASSERT_FALSE(doc.empty());
        expectPolicyHolds(doc);
        WebPage page;
        ASSERT_TRUE(page.Bind(doc, std::nullopt));

        page.RunScript("document.title = 'js ' + pageValue();"_t, "JScript"_t);
        EXPECT_EQ(dom::getText(doc, "title").toUtf8(), "js own " + path);
#ifdef QUELVO_HAS_VBSCRIPT
        page.RunScript("Document.Title = \"vb \" & pageValue()"_t);
        EXPECT_EQ(dom::getText(doc, "title").toUtf8(), "vb own " + path);
#endif

        dom::Ref shout = byId(doc, "shout");
        dom::call(shout, "click");
        EXPECT_EQ(dialogs, std::vector<std::string>{"alert:shout"});
        page.SilenceDialogs();
        dom::call(shout, "click");
        EXPECT_EQ(dialogs, std::vector<std::string>{"alert:shout"}) << "an alert got through";
    }
};

TEST_P(ScriptPolicyTest, ScriptsRunInTheTopDocument) {
    ASSERT_TRUE(load("policy-top.html"));
    runScripts(document(), "/policy-top.html");
}

TEST_P(ScriptPolicyTest, ScriptsRunInASameOriginFrame) {
    ASSERT_TRUE(load("policy-outer.html"));
    dom::Ref top = document();
    dom::Ref frame = dom::getObject(byId(top, "inner"), "contentWindow");
    runScripts(dom::getObject(frame, "document"), "/policy-inner.html");
    // The top document is left as it was.
    EXPECT_EQ(dom::getText(top, "title").toUtf8(), "outer");
}

INSTANTIATE_TEST_SUITE_P(Policies, ScriptPolicyTest, ::testing::ValuesIn(kPolicies),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quelvo
