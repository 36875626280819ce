#pragma once
// The name-and-icon form of one category or subcategory: a name field and a grid of icons (the
// user's own icons first, then the 81 built-in ones), the chosen one ringed. Save (a name is needed)
// and Cancel answer the opener, which writes the record and closes the form; the form writes nothing.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/ledger/core/Category.h"
#include "Classes/ledger/core/SubCategory.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/ViewController.h"

class CategoryAddViewController;

class CategoryAddViewControllerDelegate {
public:
    virtual ~CategoryAddViewControllerDelegate() = default;
    // The name as typed (nullopt on Cancel), the chosen icon's file name (nullopt when none), and
    // the record edited (`subCat`, else `cat`; neither when adding, and on Cancel).
    virtual void categoryAddViewControllerDone(CategoryAddViewController& form, const std::optional<std::string>& name,
                                               const std::optional<std::string>& icon, const Category* category,
                                               const SubCategory* subCategory) = 0;
};

class CategoryAddViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    CategoryAddViewController();

    CategoryAddViewControllerDelegate* delegate = nullptr;  // not retained
    std::optional<Category> cat;                            // the category edited
    std::optional<SubCategory> subCat;                      // the subcategory edited; it wins over `cat`

    // The built-in icons, in grid order.
    static const std::vector<std::string>& builtInIcons();
    // The grid's icon names: the user's icons (no "@2x." copies), then the built-in ones not among them.
    static std::vector<std::string> iconList();

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation o) override;
    void buttonTapped(ui::Button& button);
    void addAndReturn();
    void cancelAndReturn();
    bool textFieldShouldReturn(ui::TextField& field) override;

    const std::vector<std::string>& allIcons() const { return allIcons_; }
    // The chosen icon's name, or nullopt.
    std::optional<std::string> chosenIcon() const;
    std::shared_ptr<ui::ImageView> redRing() const { return redRing_; }
    std::shared_ptr<ui::ScrollView> scrollView() const { return scrollView_; }

private:
    void buildGrid(const std::string& chosen);
    void ring(ui::Button& button);

    std::shared_ptr<ui::TextField> textField_;
    std::shared_ptr<ui::Label> label_, assignIconCaption_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::View> innerView_;
    std::shared_ptr<ui::ImageView> redRing_;
    ui::Button* currentSelection_ = nullptr;  // a button of the grid
    std::vector<std::string> allIcons_;
};
