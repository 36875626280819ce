#pragma once
// "OFX/CSV Upload": runs the Wi-Fi transfer server with its bank-file page and moves each uploaded
// statement file (.ofx, .qfx, .csv, in lower or upper case) into the emptied Import folder, where the
// file import screen finds it.
#include <memory>
#include <string>

#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ViewController.h"

class WiFiOFXUploadVC : public ui::ViewController {
public:
    WiFiOFXUploadVC();
    ~WiFiOFXUploadVC() override;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;

    void restoreAppData();
    // "NewFileUploaded" while the screen waits for a statement file.
    void backupFileUploaded();

    static bool isStatementFileName(const std::string& name);

private:
    std::shared_ptr<ui::Button> restoreButton;
    std::shared_ptr<ui::Label> backupRestoreMessage0;
    std::shared_ptr<ui::Label> backupRestoreMessage;
    std::shared_ptr<ui::AlertView> alert_;
};
