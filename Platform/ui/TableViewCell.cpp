/*
 * Builds the subviews of one table row, places them and writes the row's state into a node for
 * drawing. Texts and image live inside content_, while the accessory view and the background view
 * are direct subviews of the cell. layoutSubviews first takes room off the left and right for
 * controls, then divides what remains according to the cell style. Built-in accessories and
 * editing controls are not views: the layout only keeps room for them and describe names them in
 * the node. Both read the same flags, so a change to one usually needs the other.
 */
#include "Platform/ui/TableViewCell.h"

#include <algorithm>
#include <cmath>

#include "Platform/ui/TextMeasure.h"

namespace ui {

TableViewCell::TableViewCell(CellStyle style, std::string reuseIdentifier)
    : View({0, 0, 320, 44}),
      style_(style),
      reuseIdentifier_(std::move(reuseIdentifier)),
      content_(std::make_shared<View>()) {
    setBackgroundColor(Color::whiteColor());
    addSubview(content_);
}

// The label is made on the first call, so a row that never asks for it carries no label, and the
// layout must check text_ for null. Only the look is set here; the frame comes from
// layoutSubviews.
std::shared_ptr<Label> TableViewCell::textLabel() {
    if (!text_) {
        text_ = std::make_shared<Label>();
        text_->setFont(Font::system(style_ == CellStyle::Value2 ? 12 : 17));
        if (style_ == CellStyle::Value2) {
            text_->setTextColor(Color::rgb(0, 122, 255));
            text_->setTextAlignment(TextAlignment::Right);
        }
        content_->addSubview(text_);
    }
    return text_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
    if (style_ == CellStyle::Default) return nullptr;
    if (!detail_) {
        detail_ = std::make_shared<Label>();
        // Value2 keeps the label's own defaults for the detail, and Default has already returned
        // above.
        switch (style_) {
            case CellStyle::Value1:
                detail_->setTextColor(Color::rgb(142, 142, 147));
                detail_->setTextAlignment(TextAlignment::Right);
                break;
            case CellStyle::Subtitle:
                detail_->setFont(Font::system(12));
                break;
            default:
                break;
        }
        content_->addSubview(detail_);
    }
    return detail_;
}

std::shared_ptr<ImageView> TableViewCell::imageView() {
    if (!image_) {
        image_ = std::make_shared<ImageView>();
        image_->setContentMode(ContentMode::ScaleAspectFit);
        content_->addSubview(image_);
    }
    return image_;
}

void TableViewCell::setAccessoryType(AccessoryType a) {
    accessory_ = a;
    // The type decides how much width the content loses on the right, so the row is laid out again
    // as well as redrawn.
    layoutSubviews();
    changed();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> v) {
    // A screen may hand one control to another row's cell meanwhile: only take it from this one.
    if (accessoryView_ && accessoryView_->superview() == this) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(v);
    if (accessoryView_) addSubview(accessoryView_);
    layoutSubviews();
}

void TableViewCell::setSelected(bool on, bool) {
    selected_ = on;
    changed();
}
void TableViewCell::setHighlighted(bool on, bool) {
    highlighted_ = on;
    changed();
}

void TableViewCell::setBackgroundView(std::shared_ptr<View> v) {
    if (backgroundView_ && backgroundView_->superview() == this) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(v);
    // Index 0 puts the background behind content_, which was added in the constructor.
    if (backgroundView_) insertSubview(backgroundView_, 0);
    layoutSubviews();
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> v) {
    // This view is never added as a subview: describe reads only its background colour, so
    // anything else in it is not drawn.
    selectedBackgroundView_ = std::move(v);
    changed();
}

void TableViewCell::setIndentationLevel(int n) {
    indentation_ = n;
    layoutSubviews();
}

void TableViewCell::setSeparatorInset(EdgeInsets e) {
    separatorInset_ = e;
    changed();
}

// Editing swaps the accessory type, may open room for the delete and move controls and hides a
// custom accessory view, hence the new layout. The animation flag is ignored here.
void TableViewCell::setEditing(bool on, bool) {
    editing_ = on;
    layoutSubviews();
    changed();
}

namespace {
// Width kept free at the right edge for each built-in accessory, margins included. None falls to
// the default and costs nothing.
double accessoryWidth(AccessoryType a) {
    switch (a) {
        case AccessoryType::DisclosureIndicator:
            return 33;
        case AccessoryType::Checkmark:
            return 38;
        case AccessoryType::DetailDisclosureButton:
            return 67;
        case AccessoryType::DetailButton:
            return 47;
        default:
            return 0;
    }
}
const char* accessoryName(AccessoryType a) {
    switch (a) {
        case AccessoryType::DisclosureIndicator:
            return "disclosure";
        case AccessoryType::Checkmark:
            return "checkmark";
        case AccessoryType::DetailDisclosureButton:
            return "detail-disclosure";
        case AccessoryType::DetailButton:
            return "detail";
        default:
            return "";
    }
}
}  // namespace

void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    if (backgroundView_) backgroundView_->setFrame(b);
    const double editInset = editing_ && row_.canDelete ? 38 : 0;
    const AccessoryType acc = editing_ ? editingAccessory_ : accessory_;
    // A view that has moved to another cell must not be measured or placed from here; this row
    // then falls back to the room for its accessory type.
    const bool ownsAccessory = accessoryView_ && accessoryView_->superview() == this;
    const Size accessory = ownsAccessory ? accessoryView_->sizeOrNaturalSize() : Size{};
    double right = ownsAccessory ? accessory.width + 15 : accessoryWidth(acc);
    // The move control shares the accessory's room instead of adding to it, whereas the delete
    // button below always adds 80. A row 320 wide with a disclosure indicator has 287 left for
    // content, and 207 while it confirms a delete.
    if (editing_ && row_.canMove) right = std::max(right, 38.0);
    if (row_.confirmingDelete) right += 80;
    if (ownsAccessory) {
        const Size& s = accessory;
        accessoryView_->setFrame({b.width - s.width - 15, (b.height - s.height) / 2, s.width, s.height});
        accessoryView_->setHidden(editing_);
    }
    content_->setFrame({editInset, 0, std::max(0.0, b.width - editInset - right), b.height});
    const Rect c = content_->bounds();
    double x = 15 + 10 * indentation_;
    // Images are scaled down to leave 4 of the height free, never up. A 60 by 60 image in a row 44
    // high becomes 40 by 40 at x 15, and the text starts at 70. An image without a width counts as
    // 29 by 29.
    if (image_ && !image_->image().empty()) {
        const Size s = image_->image().size.width > 0 ? image_->image().size : Size{29, 29};
        const double h = std::min(s.height, c.height - 4);
        image_->setFrame({x, (c.height - h) / 2, s.width * (h / std::max(1.0, s.height)), h});
        x = image_->frame().maxX() + 15;
    } else if (image_) {
        // An image view without an image gets an empty frame and leaves x alone, so the text
        // starts at the indent.
        image_->setFrame({});
    }
    const double w = std::max(0.0, c.width - x - 8);
    switch (style_) {
        case CellStyle::Default:
            if (text_) text_->setFrame({x, 0, w, c.height});
            break;
        case CellStyle::Value1: {
            // The detail on the right takes what its text measures (up to 55 % of the row when the
            // two do not fit together); the title has the rest.
            const bool hasDetail = detail_ && !detail_->text().empty();
            const double gap = hasDetail ? 8 : 0;
            const double title = text_ ? std::ceil(TextMeasure::width(text_->text(), text_->font())) : 0;
            // With w 264, a title of 200 and a detail of 100, the limit is the larger of 56 and
            // 145.2, so the detail keeps its 100 and the title is cut to 156. Widths are rounded
            // up so that a fraction does not clip the text.
            const double detail = hasDetail ? std::min(std::ceil(TextMeasure::width(detail_->text(), detail_->font())),
                                                       std::max(w - title - gap, w * 0.55))
                                            : 0;
            if (text_) text_->setFrame({x, 0, std::max(0.0, w - detail - gap), c.height});
            if (detail_) detail_->setFrame({x + w - detail, 0, detail, c.height});
            break;
        }
        case CellStyle::Value2:
            // The title column has a fixed width, so details line up from row to row whatever the
            // titles say; 6 stays free between the two.
            if (text_) text_->setFrame({x, 0, 67, c.height});
            if (detail_) detail_->setFrame({x + 73, 0, std::max(0.0, w - 73), c.height});
            break;
        case CellStyle::Subtitle:
            // In a row 44 high the title covers 4 to 24.2 and the detail 24.2 to 40, leaving 4
            // free at top and bottom.
            if (text_) text_->setFrame({x, 4, w, c.height * 0.55 - 4});
            if (detail_) detail_->setFrame({x, c.height * 0.55, w, c.height * 0.45 - 4});
            break;
    }
}

// Reads text_ directly, since textLabel() would create a label just for asking.
std::string TableViewCell::displayedText() const { return text_ ? text_->text() : std::string(); }

void TableViewCell::describe(fnd::Value& node) const {
    View::describe(node);
    const AccessoryType acc = editing_ ? editingAccessory_ : accessory_;
    if (!accessoryView_ && acc != AccessoryType::None) node["accessory"] = accessoryName(acc);
    node["tint"] = tintColor().css();
    // Highlighting draws the same as selection, and a selection style of None suppresses both.
    if ((selected_ || highlighted_) && selectionStyle_ != SelectionStyle::None) {
        node["selected"] = true;
        // A missing or clear selected background falls back to light grey, so the selection still
        // shows.
        node["selectedBg"] = selectedBackgroundView_ && !selectedBackgroundView_->backgroundColor().isClear()
                                 ? selectedBackgroundView_->backgroundColor().css()
                                 : Color::white(0.85).css();
    }
    if (row_.grouped) node["grouped"] = true;
    if (row_.firstInSection) node["first"] = true;
    if (row_.lastInSection) node["last"] = true;
    node["separatorInset"] = separatorInset_.left;
    if (!row_.separatorColor.isClear()) node["separatorColor"] = row_.separatorColor.css();
    // Needs the same two flags as the left inset of 38 in layoutSubviews, so the control is drawn
    // exactly when there is room for it.
    if (editing_ && row_.canDelete) node["deleteControl"] = true;
    if (!row_.deleteTitle.empty()) node["deleteTitle"] = row_.deleteTitle;
    if (editing_ && row_.canMove) node["reorder"] = true;
    if (row_.confirmingDelete) node["confirmDelete"] = true;
}

}  // namespace ui
