#pragma once
// The e-mail backup: sends the backup container to the address typed. With a mail relay set up it
// goes as the attachment "Brivane.bv"; otherwise the person's mail program is opened with a
// message holding the restore link, as long as that mailto: link stays within kMaxMailtoLength
// characters. A segment in the navigation bar switches to the Wi-Fi backup. Main thread only; the
// container is built while the button's action runs.
#include <memory>
#include <string>

#include "Platform/foundation/Value.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SegmentedControl.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class EmailBackupViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    static constexpr std::size_t kMaxMailtoLength = 1024000;

    EmailBackupViewController();

    // "tiramobv://localhost/restoreDatabase?" and the scrambled container in URL-safe Base64 with
    // padding: what URLCommands reads back.
    static std::string restoreLink(const fnd::Data& container);
    // Whether the escaped mailto: link may be handed to the mail program.
    static bool fitsMailto(const std::string& url) { return url.size() <= kMaxMailtoLength; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    void submitButtonPressed();
    void segmentedContolTapped();

private:
    void sendAsAttachment(const std::string& address, const std::string& subject, const fnd::Data& container);
    void sendAsRestoreLink(const std::string& address, const std::string& subject, const fnd::Data& container);

    std::shared_ptr<ui::Label> includeReceiptsCaption_;
    std::shared_ptr<ui::SegmentedControl> includeReceiptsSegment_;
    std::shared_ptr<ui::Label> emailAddressCaption_;
    std::shared_ptr<ui::TextField> emailAddress_;
    std::shared_ptr<ui::Button> submitButton_;
    std::shared_ptr<ui::Label> message_;
    std::shared_ptr<ui::SegmentedControl> wiFiEmailSegment_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
