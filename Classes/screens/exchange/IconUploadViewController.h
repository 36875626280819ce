#pragma once
// "Upload/Update Icons": replaces the user icons (the Icons folder of Documents) with the PNG files
// at the top level of an "icons.zip" uploaded from a browser through the Wi-Fi transfer server.
// The archive is unpacked into a staging folder first; the icons change only when it holds a PNG at
// its top level, so a bad archive leaves them as they were.
#include <memory>
#include <string>

#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/WebView.h"

class IconUploadViewController : public ui::ViewController {
public:
    static constexpr const char* kIconsArchive = "icons.zip";

    IconUploadViewController();
    ~IconUploadViewController() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) override;

    void uploadButtonPressed();
    // "NewFileUploaded" while the screen waits for an icon set.
    void iconFileUploaded();

    // The instructions: the "slides" template filled in.
    static std::string instructionsPage();

private:
    void showStatus(const std::string& text);
    bool unpackIntoStaging(const std::string& staging);
    static bool holdsTopLevelPng(const std::string& folder);

    std::shared_ptr<ui::Button> uploadButton;
    std::shared_ptr<ui::Label> statusMessage;
    std::shared_ptr<ui::WebView> webView;
};
