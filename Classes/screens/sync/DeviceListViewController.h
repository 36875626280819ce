#pragma once
// "Device List": the active devices of the group, fetched from the service into DeviceInfo when
// the screen loads, with the primary marked. A tap on another device's row removes it from the
// group; the button makes this device the primary (the former primary leaves the group). Each
// change is confirmed first; a request that fails says why and changes nothing. While the screen
// lives, a list the sync stores anew is shown at once, and it closes once the device has left the
// group (another device made itself primary, or removed this one).
#include <memory>
#include <string>
#include <vector>

#include "Platform/ui/AlertView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"

class DeviceListViewController : public ui::ViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate {
public:
    enum Tag { kMakePrimary = 1, kRemoveDevice = 2 };

    DeviceListViewController();
    ~DeviceListViewController() override;

    void viewDidLoad() override;
    // The device list from the service into DeviceInfo, then the rows; without a usable reply the
    // rows stay as they are.
    void refreshDeviceList();
    void setUpItems();
    void freeOldItems();
    void changePrimary();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr tableViewCellForRow(ui::TableView& t, ui::IndexPath ip) override;
    double tableViewHeightForRow(ui::TableView&, ui::IndexPath) override { return 40; }
    void tableViewDidSelectRow(ui::TableView& t, ui::IndexPath ip) override;

    const std::vector<std::string>& items() const { return items_; }

private:
    void reload();
    void showStoredList();

    std::shared_ptr<ui::TableView> topTable_;
    std::shared_ptr<ui::Button> changePrimaryButton_;
    std::vector<std::string> items_;      // the listed devices' names
    std::vector<std::string> deviceIds_;  // their identifiers, in the same order
    int primaryRow_ = -1;
    int myRow_ = -1;
    std::string removeDeviceId_;  // the device the removal alert names
    std::shared_ptr<ui::AlertView> alert_;
};
