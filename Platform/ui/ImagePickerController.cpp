/*
 * Builds the photo picker's screen and passes its outcome to the delegate. `loadView` lays out a
 * title, a file chooser and a cancel button; `imagePickerOf` leads from the chooser back to its
 * controller, on which `pick` is called with the uploaded bytes. The cancel button goes through
 * `cancel`, which ends in a dismissal unless the delegate overrides that.
 */
#include "Platform/ui/ImagePickerController.h"

#include <atomic>

#include "Platform/foundation/Localize.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"

namespace ui {

namespace {
// The upload area the page draws as a file chooser.
class FilePickerView : public View {
public:
    ViewKind kind() const override { return ViewKind::FilePicker; }
    void describe(fnd::Value& node) const override {
        View::describe(node);
        node["accept"] = "image/*";
        node["text"] = L("Choose Photo…");
    }
};
}  // namespace

namespace {
// Process-wide and false until set; atomic, so it can be set and read from different threads.
std::atomic<bool> hasCamera{false};
}  // namespace

ImagePickerController::ImagePickerController() { setTitle(L("Photos")); }

bool ImagePickerController::cameraAvailable() { return hasCamera.load(); }

void ImagePickerController::setCameraAvailable(bool on) { hasCamera.store(on); }

ImagePickerController* imagePickerOf(View& view) {
    // FilePickerView is private to this source, so other code can recognise a chooser only through
    // this function. The climb then stops at the nearest ancestor whose controller is a picker.
    if (!dynamic_cast<FilePickerView*>(&view)) return nullptr;
    for (View* p = &view; p; p = p->superview())
        if (auto* picker = dynamic_cast<ImagePickerController*>(p->viewController())) return picker;
    return nullptr;
}

void ImagePickerControllerDelegate::imagePickerDidCancel(ImagePickerController& picker) {
    picker.dismissViewController(true);
}

void ImagePickerController::loadView() {
    auto v = std::make_shared<View>(contentFrame());
    v->setBackgroundColor(Color::whiteColor());
    v->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    auto title = std::make_shared<Label>(Rect{20, 20, 280, 30}, L("Choose a photo"));
    title->setTextAlignment(TextAlignment::Center);
    title->setAutoresizingMask(FlexibleWidth);
    auto chooser = std::make_shared<FilePickerView>();
    chooser->setOutletName("imagePicker");
    // Unlike the shown texts, the outlet name and this label do not go through `L`, so look-ups by
    // them work in every language.
    chooser->setAccessibilityLabel("Choose Photo");
    chooser->setFrame({20, 60, 280, 120});
    chooser->setAutoresizingMask(FlexibleWidth);
    auto cancelButton = std::make_shared<Button>(ButtonType::System, Rect{20, 190, 280, 44});
    cancelButton->setTitle(L("Cancel"));
    cancelButton->setAutoresizingMask(FlexibleWidth);
    // Captures a plain pointer, so the controller must outlive any press of this button.
    cancelButton->addTarget([this](Control&) { cancel(); });
    v->addSubview(title);
    v->addSubview(chooser);
    v->addSubview(cancelButton);
    setView(v);
}

void ImagePickerController::pick(std::vector<std::uint8_t> bytes, std::string mimeType) {
    // Without a delegate the bytes are dropped and the picker stays open.
    if (!delegate_) return;
    // The delegate may dismiss the picker and drop its last owner during the call; this reference
    // keeps `*this` alive until it returns. It is merely null if no shared_ptr owns the picker.
    auto keep = weak_from_this().lock();
    delegate_->imagePickerDidFinishPicking(*this, Image::fromData(std::move(bytes), std::move(mimeType)));
}

void ImagePickerController::cancel() {
    // With no delegate to close the picker, it closes itself.
    if (!delegate_) {
        dismissViewController(true);
        return;
    }
    auto keep = weak_from_this().lock();
    delegate_->imagePickerDidCancel(*this);
}

}  // namespace ui
