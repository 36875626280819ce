#pragma once
// Picks a photo: the page offers a file upload; the delegate receives the bytes or a cancel.
#include "Platform/ui/ViewController.h"

namespace ui {

class ImagePickerController;

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerDidFinishPicking(ImagePickerController&, const Image& image) = 0;
    // Dismisses the picker unless overridden.
    virtual void imagePickerDidCancel(ImagePickerController& picker);
};

enum class ImagePickerSourceType { PhotoLibrary, Camera, SavedPhotosAlbum };

class ImagePickerController : public ViewController {
public:
    ImagePickerController();
    // The page always uploads files; a camera is offered only where the device says it has one.
    static bool isSourceTypeAvailable(ImagePickerSourceType t) {
        return t != ImagePickerSourceType::Camera || cameraAvailable();
    }
    static bool cameraAvailable();
    static void setCameraAvailable(bool on);
    ImagePickerSourceType sourceType() const { return source_; }
    void setSourceType(ImagePickerSourceType t) { source_ = t; }
    ImagePickerControllerDelegate* delegate() const { return delegate_; }
    void setDelegate(ImagePickerControllerDelegate* d) { delegate_ = d; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }

    // Input: the user uploaded a file (image bytes and their type), or cancelled.
    void pick(std::vector<std::uint8_t> bytes, std::string mimeType);
    void cancel();

    void loadView() override;

private:
    ImagePickerSourceType source_ = ImagePickerSourceType::PhotoLibrary;
    ImagePickerControllerDelegate* delegate_ = nullptr;
    bool allowsEditing_ = false;
};

// The picker whose file chooser `view` is, or nullptr for any other view.
ImagePickerController* imagePickerOf(View& view);

}  // namespace ui
