/*
 * Holds two kinds of state for a row: what a screen sets (texts, image, accessory, colours) and
 * RowState, which belongs to the position the cell currently fills. Setters whose value moves the
 * subviews lay the row out again, while the inline ones here only store. The stored values take
 * effect when layoutSubviews and describe next read them, so a caller of an inline setter on a row
 * already shown must bring that about.
 */
#pragma once
// A row of a table: text, detail text and image in one of four styles, an accessory, and a
// content view for custom subviews. Cells are reused by their reuse identifier.
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"

namespace ui {

enum class CellStyle { Default, Value1, Value2, Subtitle };
enum class AccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
enum class SelectionStyle { None, Blue, Gray, Default };
// Not used by the cell itself: the delegate answers it for a row, and the data source receives it
// when an edit is committed.
enum class EditingStyle { None, Delete, Insert };

class TableViewCell : public View {
public:
    // The identifier has no setter, so a cell stays under one reuse name for life. The style is
    // fixed too, which lets the labels be styled once, when they are made.
    explicit TableViewCell(CellStyle style = CellStyle::Default, std::string reuseIdentifier = {});
    ViewKind kind() const override { return ViewKind::Cell; }

    CellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    std::shared_ptr<Label> textLabel();
    // nullptr in the default style, which has no detail.
    std::shared_ptr<Label> detailTextLabel();
    // Creates the image view on first use, so it does not return null; until it has an image it
    // takes no room.
    std::shared_ptr<ImageView> imageView();
    std::shared_ptr<View> contentView() const { return content_; }

    AccessoryType accessoryType() const { return accessory_; }
    void setAccessoryType(AccessoryType a);
    std::shared_ptr<View> accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> v);
    AccessoryType editingAccessoryType() const { return editingAccessory_; }
    // Takes the place of the normal accessory type while the cell is editing, both in the layout
    // and in the description.
    void setEditingAccessoryType(AccessoryType a) { editingAccessory_ = a; }
    SelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(SelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    void setSelected(bool on, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on, bool animated = false);
    std::shared_ptr<View> backgroundView() const { return backgroundView_; }
    void setBackgroundView(std::shared_ptr<View> v);
    std::shared_ptr<View> selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);
    int indentationLevel() const { return indentation_; }
    void setIndentationLevel(int n);
    EdgeInsets separatorInset() const { return separatorInset_; }
    void setSeparatorInset(EdgeInsets e);
    bool showsReorderControl() const { return showsReorder_; }
    void setShowsReorderControl(bool on) { showsReorder_ = on; }
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool on, bool animated = false);

    // Called before the table hands the cell out again.
    virtual void prepareForReuse() {}

    void layoutSubviews() override;
    std::string displayedText() const override;
    void describe(fnd::Value& node) const override;

    // Table bookkeeping: position, grouping, editing controls drawn for the row.
    struct RowState {
        // The first, last and grouped flags affect only the description, while the three below
        // also change the room left for the content.
        bool firstInSection = false, lastInSection = false, grouped = false;
        bool canDelete = false, canMove = false, confirmingDelete = false;
        std::string deleteTitle;
        // A clear colour is left out of the description.
        Color separatorColor;
    };
    // Replaces the whole state at once, so fields the caller leaves unset return to their
    // defaults. It neither lays out nor redraws: after a change to confirmingDelete, for instance,
    // the content keeps its old width until the next layoutSubviews.
    void setRowState(RowState s) { row_ = std::move(s); }
    const RowState& rowState() const { return row_; }

private:
    CellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> content_;
    // The two labels and the image view stay null until their getters are first called.
    std::shared_ptr<Label> text_;
    std::shared_ptr<Label> detail_;
    std::shared_ptr<ImageView> image_;
    AccessoryType accessory_ = AccessoryType::None;
    AccessoryType editingAccessory_ = AccessoryType::None;
    // May have another cell as its superview by now, so check the superview before moving or
    // removing it.
    std::shared_ptr<View> accessoryView_;
    SelectionStyle selectionStyle_ = SelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
    std::shared_ptr<View> backgroundView_;
    std::shared_ptr<View> selectedBackgroundView_;
    int indentation_ = 0;
    // Only the left value reaches the description.
    EdgeInsets separatorInset_{0, 15, 0, 0};
    bool showsReorder_ = false;
    bool editing_ = false;
    RowState row_;
};

using TableViewCellPtr = std::shared_ptr<TableViewCell>;

}  // namespace ui
