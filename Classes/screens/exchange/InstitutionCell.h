#pragma once
// A row of the institution list: the linked ledger account and its institution, how many downloaded
// transactions wait (in all, ready, needing review), the last download, and a button that downloads
// the account's recent statement and parses it into the review table.
#include <memory>

#include "Classes/screens/exchange/FIFetch.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableViewCell.h"

class InstitutionCell : public ui::TableViewCell, public FetchAccountDataDelegate, public ProcessOFXDelegate {
public:
    static constexpr const char* kReuseIdentifier = "InstitutionCell";
    static constexpr double kRowHeight = 100;

    InstitutionCell();

    const std::shared_ptr<ui::Label>& accountName() const { return accountName_; }
    const std::shared_ptr<ui::Label>& institutionName() const { return institutionName_; }
    const std::shared_ptr<ui::Label>& lastFetchDate() const { return lastFetchDate_; }
    const std::shared_ptr<ui::Label>& fetchedInfo() const { return fetchedInfo_; }
    const std::shared_ptr<ui::Label>& readyToAddInfo() const { return readyToAddInfo_; }
    const std::shared_ptr<ui::Label>& needsReviewInfo() const { return needsReviewInfo_; }
    const std::shared_ptr<ui::ActivityIndicatorView>& activityIndicator() const { return activityIndicator_; }

    const std::shared_ptr<FIInfo>& fiInfo() const { return fiInfo_; }
    void setFiInfo(std::shared_ptr<FIInfo> info);
    // The counts and the last download of the cell's account, read again.
    void updateCell();
    void downloadButtonPressed();

    void accountDataFetchComplete(const std::shared_ptr<FIInfo>& info, bool success) override;
    void ofxProcessComplete(bool success) override;

private:
    void showCounts(const FIInfo& info);
    void setBusy(bool busy);

    std::shared_ptr<ui::Label> accountName_, institutionName_, lastFetchDate_, fetchedInfo_, readyToAddInfo_,
        needsReviewInfo_;
    std::shared_ptr<ui::Button> fetchTransButton_;
    std::shared_ptr<ui::ActivityIndicatorView> activityIndicator_;
    std::shared_ptr<FIInfo> fiInfo_;
    std::shared_ptr<FIInfo> inFlight_;  // the account being downloaded or parsed
};
