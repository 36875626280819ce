#pragma once
// Shows an HTML document (the app's charts, gauges and help pages) in a sandboxed frame. Scripts
// evaluated after the load run in the page after the document's own scripts.
#include <vector>

#include "Platform/ui/View.h"

namespace ui {

class WebView;

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void webViewDidFailLoad(WebView&, const std::string& /*error*/) {}
};

class WebView : public View {
public:
    using View::View;
    ~WebView() override;
    ViewKind kind() const override { return ViewKind::Web; }

    // Loads `html`; relative references resolve against `baseURL` (a file:// folder). The delegate
    // hears did-start at once and did-finish-load at the next turn of the run loop.
    void loadHTMLString(std::string html, std::string baseURL = {});
    const std::string& html() const { return html_; }
    const std::string& baseURL() const { return baseURL_; }
    bool isLoading() const { return loading_; }
    // Runs `script` in the loaded page. Answers "" (the result is not read back here).
    std::string evaluateJavaScript(const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
    WebViewDelegate* delegate() const { return delegate_; }
    void setDelegate(WebViewDelegate* d) { delegate_ = d; }
    bool scalesPageToFit() const { return scales_; }
    void setScalesPageToFit(bool on) { scales_ = on; }

    void describe(fnd::Value& node) const override;

private:
    std::string html_;
    std::string baseURL_;
    std::vector<std::string> scripts_;
    WebViewDelegate* delegate_ = nullptr;
    bool loading_ = false;
    bool scales_ = false;
    std::uint64_t loadCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ui
