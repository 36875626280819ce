#pragma once
// The paged register of one account: all its rows, newest first, a page at a time (100 on tablets,
// 50 on phones, at most 100 pages), each with the balance after it. The first page starts from the
// account's balance as the balance cache knows it; each later page starts from the balance walked
// over the rows before it as they stand when the page loads. Paging carries that balance from the
// page it leaves for as long as the ledger has not changed since, and so do the captions and check
// marks read with a page and where the next page starts: after the page's last row, found from that
// row rather than by walking every row before it. Settings.future5 says whether rows dated after
// today are listed.
#include <memory>
#include <optional>
#include <vector>

#include "Classes/ledger/core/LedgerDate.h"
#include "Classes/screens/accounts/AccountRegisterController.h"
#include "Classes/screens/entry/TransNavBarView.h"
#include "Classes/screens/home/UpdatableScreen.h"

class TransactionViewController2 : public AccountRegisterController, public UpdatableScreen {
public:
    static constexpr int kLastPageIndex = 99;
    static int pageSize();

    int pageIndex() const { return pageIndex_; }
    const std::shared_ptr<TransNavBarView>& titleView() const { return titleView_; }

    void setupItems();
    // Back to the first page when the balance it starts from changed, else the page shown.
    void updateView() override;
    void leftButtonPressed();
    void rightButtonPressed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    const AccountTrans* itemAt(int displayedRow) const override;
    AccountRegister::Labels labelsAt(int displayedRow, const AccountTrans& row) override;
    void colourByDate(TransCell& cell, const AccountTrans& row) override;
    void orphanDeleted() override { updateView(); }

private:
    double firstPageBalance() const;
    bool listsFuture() const;
    // Shows page pageIndex_ from the balances carried so far.
    void showPage();

    std::shared_ptr<TransNavBarView> titleView_;
    int pageIndex_ = 0;
    // Where each page read since the register last read the ledger afresh starts, while the ledger's
    // change count stays pageStartsChanges_: the balance after its newest row and, past the first page,
    // the key of the last row of the page before it. None for a page not reached that way.
    struct PageStart {
        double balance = 0;
        std::optional<int> afterRow;
    };
    std::vector<std::optional<PageStart>> pageStarts_;
    long long pageStartsChanges_ = -1;
    // What the rows of the page show, read with them: they hold while the ledger's change count stays
    // pageStartsChanges_; after a change a row's labels are looked up afresh.
    std::vector<AccountRegister::Labels> labels_;
    // Rows dated after this day are drawn grey; none when the settings include future entries. Read
    // with each page rather than for each row.
    std::optional<LedgerDate> greyAfter_;
};
