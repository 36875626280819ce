/*
 * Stores a document and the scripts evaluated on it, and hands both to the renderer through
 * describe(); nothing is executed here. A load starts at once and finishes in a task posted to the
 * main run loop.
 */
#include "Platform/ui/WebView.h"

#include "Platform/foundation/RunLoop.h"

namespace ui {

WebView::~WebView() { *alive_ = false; }

void WebView::loadHTMLString(std::string html, std::string baseURL) {
    html_ = std::move(html);
    baseURL_ = std::move(baseURL);
    scripts_.clear();
    loading_ = true;
    // Numbers this load, so that the posted finish of an earlier one finds a different count and
    // does nothing.
    const std::uint64_t load = ++loadCount_;
    changed();
    if (delegate_) delegate_->webViewDidStartLoad(*this);
    std::weak_ptr<bool> alive = alive_;
    fnd::RunLoop::main().post([this, alive, load] {
        auto a = alive.lock();
        if (!a || !*a || load != loadCount_) return;
        // Holds the view through the delegate's call, which may release the last other reference.
        auto keep = weak_from_this().lock();
        loading_ = false;
        if (delegate_) delegate_->webViewDidFinishLoad(*this);
    });
}

std::string WebView::evaluateJavaScript(const std::string& script) {
    scripts_.push_back(script);
    changed();
    return {};
}

void WebView::describe(fnd::Value& node) const {
    View::describe(node);
    std::string doc = html_;
    if (!scripts_.empty()) {
        doc += "\n<script>\n";
        for (auto& s : scripts_) doc += s + "\n";
        doc += "</script>\n";
    }
    node["html"] = std::move(doc);
    if (!baseURL_.empty()) node["base"] = baseURL_;
}

}  // namespace ui
